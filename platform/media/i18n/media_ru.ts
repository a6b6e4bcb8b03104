<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>MediaDevice</name>
    <message>
        <source>No error</source>
        <translation>Ошибок нет</translation>
    </message>
    <message>
        <source>Cannot find the file. Make sure the path and file name are correct</source>
        <translation>Не удаётся найти файл. Проверьте, правильно ли указаны путь и имя файла</translation>
    </message>
    <message>
        <source>Cannot find the file &quot;%1&quot;. Make sure the path and file name are correct</source>
        <translation>Не удаётся найти файл «%1». Проверьте, правильно ли указаны путь и имя файла</translation>
    </message>
    <message>
        <source>Cannot open the file: permission denied</source>
        <translation>Не удаётся открыть файл: доступ запрещён</translation>
    </message>
    <message>
        <source>Cannot open the file &quot;%1&quot;: permission denied</source>
        <translation>Не удаётся открыть файл «%1»: доступ запрещён</translation>
    </message>
    <message>
        <source>Cannot read the file</source>
        <translation>Не удаётся прочитать файл</translation>
    </message>
    <message>
        <source>Cannot read the file &quot;%1&quot;</source>
        <translation>Не удаётся прочитать файл «%1»</translation>
    </message>
    <message>
        <source>The file is not a media file</source>
        <translation>Файл не является файлом мультимедиа</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is not a media file</source>
        <translation>Файл «%1» не является файлом мультимедиа</translation>
    </message>
    <message>
        <source>The file is damaged or cannot be decoded</source>
        <translation>Файл повреждён или не может быть декодирован</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is damaged or cannot be decoded</source>
        <translation>Файл «%1» повреждён или не может быть декодирован</translation>
    </message>
    <message>
        <source>A GStreamer plug-in needed to play this file is missing</source>
        <translation>Не установлен модуль GStreamer, нужный для воспроизведения этого файла</translation>
    </message>
    <message>
        <source>A GStreamer plug-in needed to play the file &quot;%1&quot; is missing</source>
        <translation>Не установлен модуль GStreamer, нужный для воспроизведения файла «%1»</translation>
    </message>
    <message>
        <source>The file did not become ready to play within %2 seconds</source>
        <translation>Файл не подготовлен к воспроизведению за %2 секунд</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; did not become ready to play within %2 seconds</source>
        <translation>Файл «%1» не подготовлен к воспроизведению за %2 секунд</translation>
    </message>
    <message>
        <source>The media device did not respond within %2 seconds</source>
        <translation>Устройство мультимедиа не ответило за %2 секунд</translation>
    </message>
    <message>
        <source>The playback service (GStreamer) is not available</source>
        <translation>Служба воспроизведения (GStreamer) недоступна</translation>
    </message>
    <message>
        <source>The media device reported an error</source>
        <translation>Устройство мультимедиа сообщило об ошибке</translation>
    </message>
    <message>
        <source>Unknown error code</source>
        <translation>Неизвестный код ошибки</translation>
    </message>
    <message>
        <source>The name is a named pipe, not a media file</source>
        <translation>Это имя — именованный канал, а не файл мультимедиа</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a named pipe, not a media file</source>
        <translation>«%1» — именованный канал, а не файл мультимедиа</translation>
    </message>
    <message>
        <source>The name is a socket, not a media file</source>
        <translation>Это имя — сокет, а не файл мультимедиа</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a socket, not a media file</source>
        <translation>«%1» — сокет, а не файл мультимедиа</translation>
    </message>
    <message>
        <source>The name is a device, not a media file</source>
        <translation>Это имя — устройство, а не файл мультимедиа</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a device, not a media file</source>
        <translation>«%1» — устройство, а не файл мультимедиа</translation>
    </message>
    <message>
        <source>The sound output was lost: the sound server or device stopped answering. Playback stopped where it was</source>
        <translation>Потерян вывод звука: звуковой сервер или устройство перестали отвечать. Воспроизведение остановлено там, где было</translation>
    </message>
    <message>
        <source>No sound output is available: the sound server or device does not answer</source>
        <translation>Нет вывода звука: звуковой сервер или устройство не отвечают</translation>
    </message>
    <message>
        <source>The file is a GIF picture, not a sound or video file</source>
        <translation>Файл — рисунок GIF, а не звук или видео</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is a GIF picture, not a sound or video file</source>
        <translation>Файл «%1» — рисунок GIF, а не звук или видео</translation>
    </message>
    <message>
        <source>Part of the file cannot be played: a GStreamer plug-in it needs is missing. The rest plays</source>
        <translation>Часть файла не воспроизводится: нет нужного ему модуля GStreamer. Остальное воспроизводится</translation>
    </message>
    <message>
        <source>Part of the file &quot;%1&quot; cannot be played: a GStreamer plug-in it needs is missing. The rest plays</source>
        <translation>Часть файла «%1» не воспроизводится: нет нужного ему модуля GStreamer. Остальное воспроизводится</translation>
    </message>
    <message>
        <source>No sound output is available: the sound server or device does not answer. The pictures play without sound</source>
        <translation>Нет вывода звука: звуковой сервер или устройство не отвечают. Изображение воспроизводится без звука</translation>
    </message>
    <message>
        <source>Playing: %1</source>
        <translation>Воспроизведение: %1</translation>
    </message>
    <message>
        <source>Paused: %1</source>
        <translation>Пауза: %1</translation>
    </message>
    <message>
        <source>Stopped: %1</source>
        <translation>Остановлено: %1</translation>
    </message>
    <message>
        <source>Opened: %1</source>
        <translation>Открыто: %1</translation>
    </message>
</context>
</TS>
