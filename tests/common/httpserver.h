// A small HTTP server on 127.0.0.1 for the web window tests: serves a page for
// any path, a file offered for download under /files/, answers of the test's
// own for chosen paths, and counts the requests. It also answers as a proxy
// (requests naming a whole address), so a program whose page addresses are
// fixed can be pointed at it through http_proxy; TestHttpServerThread runs it
// for tests whose main thread waits without an event loop.
#pragma once

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

class TestHttpServer : public QObject
{
public:
    TestHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // How many times a path (with its query) was asked for, on any host.
    int count(const QString &target) const
    {
        QMutexLocker lock(&m_mutex);
        return m_counts.value(target);
    }
    // The paths asked for, in order.
    QStringList requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_log;
    }
    // How many paths asked for begin with `prefix`.
    int countStartingWith(const QString &prefix) const
    {
        QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const QString &target : m_log)
            n += target.startsWith(prefix);
        return n;
    }
    // Answers `path` (without its query) with `status` ("302 Found"), the
    // header lines `headers` (each ending in "\r\n") and `body`, in place of
    // the usual page.
    void setAnswer(const QString &path, const QByteArray &status, const QByteArray &headers, const QByteArray &body)
    {
        QMutexLocker lock(&m_mutex);
        m_answers.insert(path, {status, headers, body});
    }
    // A page of the given script and background colour.
    static QByteArray scriptPage(const QByteArray &script, const QByteArray &colour = "#fff")
    {
        return "<html><head><title>Script</title></head><body style='background:" + colour + "'><h1>Script</h1><script>"
               + script + "</script></body></html>";
    }

    // The background of the page at `target`: one colour of its own for each
    // of the three web windows' pages, white for the others; a screenshot
    // tells by it that the page is shown.
    static QByteArray colourOf(const QString &target)
    {
        static const struct
        {
            const char *prefix, *colour;
        } table[] = {{"/update/", "#2e8b57"}, {"/index/", "#b22222"}, {"/donation/", "#1e64c8"}};
        for (const auto &row : table)
            if (target.startsWith(QLatin1String(row.prefix)))
                return row.colour;
        return "#fff";
    }

private:
    struct Answer
    {
        QByteArray status, headers, body;
    };

    void serve(QTcpSocket *s)
    {
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_buffers.remove(s);
        QString target = QString::fromLatin1(first.value(1));
        // A request through a proxy names the whole address.
        if (target.startsWith(QLatin1String("http://"))) {
            const qsizetype slash = target.indexOf(u'/', 7);
            target = slash < 0 ? QStringLiteral("/") : target.mid(slash);
        }
        if (target == QLatin1String("/favicon.ico")) {
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
            return;
        }
        QByteArray status = "200 OK", body, head;
        bool own = false;
        {
            QMutexLocker lock(&m_mutex);
            m_counts[target] += 1;
            m_log << target;
            const auto answer = m_answers.constFind(target.section(u'?', 0, 0));
            if (answer != m_answers.constEnd()) {
                status = answer->status;
                head = answer->headers;
                body = answer->body;
                own = true;
            }
        }
        if (own) {
            // As the test set it.
        } else if (target.startsWith(QLatin1String("/files/"))) {
            // Offered under the name that follows /files/ (percent-encoded).
            const QByteArray name = QUrl::fromPercentEncoding(target.mid(7).section(u'?', 0, 0).toLatin1()).toUtf8();
            body = QByteArray(4096, 'u');
            head = "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" + name + "\"\r\n";
        } else {
            body = "<html><head><title>" + target.toUtf8() + "</title></head><body style='background:" + colourOf(target)
                   + "'>"
                   "<h1>Page " + target.toHtmlEscaped().toUtf8() + "</h1><a id='next' href='/other.html'>next</a></body></html>";
            head = "Content-Type: text/html; charset=utf-8\r\n";
        }
        s->write("HTTP/1.1 " + status + "\r\n" + head + "Cache-Control: no-store\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    mutable QMutex m_mutex;
    QHash<QString, int> m_counts;
    QHash<QString, Answer> m_answers;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_log;
};

// The server on a thread of its own: it answers while the test's thread waits
// without an event loop (the end-to-end tests poll and sleep).
class TestHttpServerThread
{
public:
    TestHttpServerThread()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_context, [this] { m_server = new TestHttpServer; }, Qt::BlockingQueuedConnection);
    }
    ~TestHttpServerThread()
    {
        QThread *here = QThread::currentThread();
        QMetaObject::invokeMethod(
            &m_context,
            [this, here] {
                delete m_server;
                m_context.moveToThread(here);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    TestHttpServer *operator->() const { return m_server; }

private:
    QThread m_thread;
    QObject m_context;
    TestHttpServer *m_server = nullptr;
};
