<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>QWebEnginePage</name>
    <message>
        <source>Are you sure you want to leave this page? Changes that you made may not be saved.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WebPage</name>
    <message>
        <source>Download Failed - %1</source>
        <translation>Ошибка загрузки - %1</translation>
    </message>
    <message>
        <source>The file %1 could not be saved: %2.</source>
        <translation>Не удалось сохранить файл %1: %2.</translation>
    </message>
    <message>
        <source>Open this link in an e-mail program?</source>
        <translation>Открыть эту ссылку в почтовой программе?</translation>
    </message>
    <message>
        <source>Open this link in a telephone program?</source>
        <translation>Открыть эту ссылку в программе для звонков?</translation>
    </message>
    <message>
        <source>Open this link in the program for &quot;%1&quot; addresses?</source>
        <translation>Открыть эту ссылку в программе для адресов «%1»?</translation>
    </message>
    <message>
        <source>Open in Another Program - %1</source>
        <translation>Открыть в другой программе - %1</translation>
    </message>
    <message>
        <source>Its folder cannot be made</source>
        <translation>Его папку не удаётся создать</translation>
    </message>
    <message>
        <source>Its folder is gone</source>
        <translation>Его папки больше нет</translation>
    </message>
</context>
</TS>
