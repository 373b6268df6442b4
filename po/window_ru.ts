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
    <message>
        <source>%1, born %2</source>
        <translation>%1, дата рождения %2</translation>
    </message>
    <message>
        <source>From %1 to %2</source>
        <translation>С %1 по %2</translation>
    </message>
    <message>
        <source>physical</source>
        <translation>физический</translation>
    </message>
    <message>
        <source>emotional</source>
        <translation>эмоциональный</translation>
    </message>
    <message>
        <source>intellectual</source>
        <translation>интеллектуальный</translation>
    </message>
    <message>
        <source>both high: %1</source>
        <translation>у обоих подъём: %1</translation>
    </message>
    <message>
        <source>both critical: %1</source>
        <translation>у обоих критический день: %1</translation>
    </message>
</context>
<context>
    <name>keldora::LocaleText</name>
    <message>
        <source>The character U+%1 cannot be stored in the character set %2. To keep such a name, start the program in a UTF-8 locale, for example with LC_ALL=C.UTF-8</source>
        <translation>Символ U+%1 нельзя сохранить в кодировке %2. Чтобы сохранить такое имя, запустите программу в локали UTF-8, например с LC_ALL=C.UTF-8</translation>
    </message>
</context>
</TS>
