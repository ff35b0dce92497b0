<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>TovelPlayer</name>
    <message>
        <source>Неназначенные треки</source>
        <translation>Unassigned tracks</translation>
    </message>
    <message>
        <source>Все треки</source>
        <translation>All tracks</translation>
    </message>
    <message>
        <source>Нет треков в %1</source>
        <translation>No tracks in %1</translation>
    </message>
    <message>
        <source>Нет плейлистов</source>
        <translation>No playlists</translation>
    </message>
    <message>
        <source>Перемешивание</source>
        <translation>Shuffle</translation>
    </message>
    <message>
        <source>Повторение</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>Эквалайзер</source>
        <translation>Equalizer</translation>
    </message>
</context>
</TS>
