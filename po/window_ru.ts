<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>TForm1</name>
    <message>
        <source>Main person&apos;s birth date</source>
        <translation>Дата рождения главного человека</translation>
    </message>
    <message>
        <source>Main person&apos;s name</source>
        <translation>Имя главного человека</translation>
    </message>
    <message>
        <source>Calculates the compatibility of persons 1 to 3 with the main person</source>
        <translation>Рассчитывает совместимость людей 1–3 с главным человеком</translation>
    </message>
    <message>
        <source>Adds the main person&apos;s name and birth date to the list</source>
        <translation>Добавляет имя и дату рождения главного человека в список</translation>
    </message>
    <message>
        <source>Person 1&apos;s name</source>
        <translation>Имя человека 1</translation>
    </message>
    <message>
        <source>Person 1&apos;s birth date</source>
        <translation>Дата рождения человека 1</translation>
    </message>
    <message>
        <source>Person 2&apos;s name</source>
        <translation>Имя человека 2</translation>
    </message>
    <message>
        <source>Person 2&apos;s birth date</source>
        <translation>Дата рождения человека 2</translation>
    </message>
    <message>
        <source>Person 3&apos;s name</source>
        <translation>Имя человека 3</translation>
    </message>
    <message>
        <source>Person 3&apos;s birth date</source>
        <translation>Дата рождения человека 3</translation>
    </message>
    <message>
        <source>Person 1&apos;s physical compatibility in percent</source>
        <translation>Физическая совместимость человека 1 в процентах</translation>
    </message>
    <message>
        <source>Person 1&apos;s emotional compatibility in percent</source>
        <translation>Эмоциональная совместимость человека 1 в процентах</translation>
    </message>
    <message>
        <source>Person 1&apos;s intellectual compatibility in percent</source>
        <translation>Интеллектуальная совместимость человека 1 в процентах</translation>
    </message>
    <message>
        <source>Person 2&apos;s physical compatibility in percent</source>
        <translation>Физическая совместимость человека 2 в процентах</translation>
    </message>
    <message>
        <source>Person 2&apos;s emotional compatibility in percent</source>
        <translation>Эмоциональная совместимость человека 2 в процентах</translation>
    </message>
    <message>
        <source>Person 2&apos;s intellectual compatibility in percent</source>
        <translation>Интеллектуальная совместимость человека 2 в процентах</translation>
    </message>
    <message>
        <source>Person 3&apos;s physical compatibility in percent</source>
        <translation>Физическая совместимость человека 3 в процентах</translation>
    </message>
    <message>
        <source>Person 3&apos;s emotional compatibility in percent</source>
        <translation>Эмоциональная совместимость человека 3 в процентах</translation>
    </message>
    <message>
        <source>Person 3&apos;s intellectual compatibility in percent</source>
        <translation>Интеллектуальная совместимость человека 3 в процентах</translation>
    </message>
    <message>
        <source>Show chart…</source>
        <translation>Показать график…</translation>
    </message>
</context>
<context>
    <name>keldora::ChartWindow</name>
    <message>
        <source>Chart</source>
        <translation>График</translation>
    </message>
</context>
</TS>
