<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CoreTexts</name>
    <message>
        <source>Can&apos;t open file &apos;%s&apos;</source>
        <translation>Не удаётся открыть файл «%s»</translation>
    </message>
    <message>
        <source>No file name provided on the command line, and no recent files found.</source>
        <translation>Имя файла не указано в командной строке, и недавних файлов нет.</translation>
    </message>
    <message>
        <source>Can&apos;t open zip file</source>
        <translation>Не удаётся открыть ZIP-файл</translation>
    </message>
    <message>
        <source>Invalid or unsupported ZIP file</source>
        <translation>Неверный или неподдерживаемый ZIP-файл</translation>
    </message>
    <message>
        <source>Invalid or unsupported PDB file</source>
        <translation>Неверный или неподдерживаемый PDB-файл</translation>
    </message>
    <message>
        <source>Unsupported Palm database (%s)</source>
        <translation>Неподдерживаемая база данных Palm (%s)</translation>
    </message>
    <message>
        <source>XML parser: Out of memory</source>
        <translation>Разбор XML: не хватает памяти</translation>
    </message>
    <message>
        <source>XML parse error: %s at line %d, column %d</source>
        <translation>Ошибка разбора XML: %s в строке %d, столбце %d</translation>
    </message>
    <message>
        <source>XML parse error: %s at line %d, column %d; the book is shown up to that point</source>
        <translation>Ошибка разбора XML: %s в строке %d, столбце %d; книга показана до этого места</translation>
    </message>
    <message>
        <source>Book too large to open: the text holds more than 2147483647 characters</source>
        <translation>Книга слишком велика: в тексте больше 2147483647 символов</translation>
    </message>
    <message>
        <source>Book too large to open: a body holds more than 2147483647 characters</source>
        <translation>Книга слишком велика: в одном из текстов книги больше 2147483647 символов</translation>
    </message>
    <message>
        <source>Book too large to open: its index would take more than %s MB</source>
        <translation>Книга слишком велика: её указатель занял бы больше %s МБ</translation>
    </message>
    <message>
        <source>The settings file &apos;%s&apos; cannot be used: %s. Settings changed now are kept only until the program ends.</source>
        <translation>Файл настроек «%s» нельзя использовать: %s. Изменённые сейчас настройки сохранятся только до выхода из программы.</translation>
    </message>
    <message>
        <source>The settings file &apos;%s&apos; cannot be written: %s. Settings changed now are kept only until the program ends.</source>
        <translation>В файл настроек «%s» нельзя записать: %s. Изменённые сейчас настройки сохранятся только до выхода из программы.</translation>
    </message>
    <message>
        <source>No dictionaries found. Please add at least one in Options-&gt;Dictionaries</source>
        <translation>Словари не найдены. Добавьте хотя бы один в меню Настройки-&gt;Словари</translation>
    </message>
    <message>
        <source>%s: File not found</source>
        <translation>%s: файл не найден</translation>
    </message>
    <message>
        <source>%s: I/O Error</source>
        <translation>%s: ошибка ввода-вывода</translation>
    </message>
    <message>
        <source>%s: Invalid dictionary file</source>
        <translation>%s: неверный файл словаря</translation>
    </message>
    <message>
        <source>Can&apos;t open dictionary: %s: File not found</source>
        <translation>Не удаётся открыть словарь: %s: файл не найден</translation>
    </message>
    <message>
        <source>Can&apos;t open dictionary: %s: I/O Error</source>
        <translation>Не удаётся открыть словарь: %s: ошибка ввода-вывода</translation>
    </message>
    <message>
        <source>Can&apos;t open dictionary: %s: Invalid dictionary file</source>
        <translation>Не удаётся открыть словарь: %s: неверный файл словаря</translation>
    </message>
    <message>
        <source>Loading %s...</source>
        <translation>Загрузка %s...</translation>
    </message>
    <message>
        <source>%s KB  %s KB/s</source>
        <translation>%s КБ  %s КБ/с</translation>
    </message>
    <message>
        <source>Line forward</source>
        <translation>Строка вперёд</translation>
    </message>
    <message>
        <source>Line backward</source>
        <translation>Строка назад</translation>
    </message>
    <message>
        <source>Page forward</source>
        <translation>Страница вперёд</translation>
    </message>
    <message>
        <source>Page backward</source>
        <translation>Страница назад</translation>
    </message>
    <message>
        <source>Start of file</source>
        <translation>Начало файла</translation>
    </message>
    <message>
        <source>End of file</source>
        <translation>Конец файла</translation>
    </message>
    <message>
        <source>Toggle fullscreen</source>
        <translation>Полный экран вкл./выкл.</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Найти</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Найти далее</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Содержание</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Вперёд</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Повернуть</translation>
    </message>
    <message>
        <source>Next section/bookmark</source>
        <translation>Следующий раздел/закладка</translation>
    </message>
    <message>
        <source>Previous section/bookmark</source>
        <translation>Предыдущий раздел/закладка</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Влево</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Вверх</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Вправо</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Вниз</translation>
    </message>
    <message>
        <source>Enter/Action</source>
        <translation>Ввод/Действие</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Пробел</translation>
    </message>
    <message>
        <source>Page Up</source>
        <translation>Page Up</translation>
    </message>
    <message>
        <source>PageDown</source>
        <translation>Page Down</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>End</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
    <message>
        <source>Highlight 1</source>
        <translation>Выделение 1</translation>
    </message>
    <message>
        <source>Highlight 2</source>
        <translation>Выделение 2</translation>
    </message>
    <message>
        <source>Highlight 3</source>
        <translation>Выделение 3</translation>
    </message>
    <message>
        <source>Highlight 4</source>
        <translation>Выделение 4</translation>
    </message>
    <message>
        <source>Highlight 5</source>
        <translation>Выделение 5</translation>
    </message>
    <message>
        <source>Highlight 6</source>
        <translation>Выделение 6</translation>
    </message>
    <message>
        <source>Highlight 7</source>
        <translation>Выделение 7</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Фон</translation>
    </message>
    <message>
        <source>Highlighted Background</source>
        <translation>Фон выделения</translation>
    </message>
    <message>
        <source>Gauge</source>
        <translation>Шкала</translation>
    </message>
    <message>
        <source>Section Tick</source>
        <translation>Метка раздела</translation>
    </message>
    <message>
        <source>Bookmark Tick</source>
        <translation>Метка закладки</translation>
    </message>
    <message>
        <source>User input color</source>
        <translation>Цвет ввода</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Вкл.</translation>
    </message>
    <message>
        <source>Inherit</source>
        <translation>Наследовать</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Обычный</translation>
    </message>
    <message>
        <source>HL 1</source>
        <translation>Выд. 1</translation>
    </message>
    <message>
        <source>HL 2</source>
        <translation>Выд. 2</translation>
    </message>
    <message>
        <source>HL 3</source>
        <translation>Выд. 3</translation>
    </message>
    <message>
        <source>HL 4</source>
        <translation>Выд. 4</translation>
    </message>
    <message>
        <source>HL 5</source>
        <translation>Выд. 5</translation>
    </message>
    <message>
        <source>HL 6</source>
        <translation>Выд. 6</translation>
    </message>
    <message>
        <source>HL 7</source>
        <translation>Выд. 7</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>По умолчанию</translation>
    </message>
    <message>
        <source>Right</source>
        <comment>alignment</comment>
        <translation>По правому краю</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>По центру</translation>
    </message>
    <message>
        <source>Justified</source>
        <translation>По ширине</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <source>Body</source>
        <translation>Текст книги</translation>
    </message>
    <message>
        <source>Section</source>
        <translation>Раздел</translation>
    </message>
    <message>
        <source>Paragraph</source>
        <translation>Абзац</translation>
    </message>
    <message>
        <source>Verse</source>
        <translation>Стих</translation>
    </message>
    <message>
        <source>Epigraph</source>
        <translation>Эпиграф</translation>
    </message>
    <message>
        <source>Cite</source>
        <translation>Цитата</translation>
    </message>
    <message>
        <source>Emphasis</source>
        <translation>Курсив</translation>
    </message>
    <message>
        <source>Strong</source>
        <translation>Полужирный</translation>
    </message>
    <message>
        <source>Text author</source>
        <translation>Автор текста</translation>
    </message>
    <message>
        <source>Empty line</source>
        <translation>Пустая строка</translation>
    </message>
    <message>
        <source>Stanza</source>
        <translation>Строфа</translation>
    </message>
    <message>
        <source>Subtitle</source>
        <translation>Подзаголовок</translation>
    </message>
    <message>
        <source>Poem</source>
        <translation>Стихотворение</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Ссылка</translation>
    </message>
    <message>
        <source>Hyperlink</source>
        <translation>Гиперссылка</translation>
    </message>
    <message>
        <source>Footnote</source>
        <translation>Сноска</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Стиль</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>Ключевое слово</translation>
    </message>
    <message>
        <source>Desc Category</source>
        <translation>Описание: раздел</translation>
    </message>
    <message>
        <source>Desc Item</source>
        <translation>Описание: поле</translation>
    </message>
    <message>
        <source>Spaces</source>
        <translation>Пробелы</translation>
    </message>
    <message>
        <source>Annotation</source>
        <translation>Аннотация</translation>
    </message>
    <message>
        <source>History</source>
        <translation>История</translation>
    </message>
    <message>
        <source>Binary</source>
        <translation>Двоичные данные</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Изображение</translation>
    </message>
    <message>
        <source>Stylesheet</source>
        <translation>Таблица стилей</translation>
    </message>
    <message>
        <source>User input background</source>
        <translation>Фон ввода</translation>
    </message>
    <message>
        <source>Zelbo Reader v%s
Build %s</source>
        <translation>Zelbo Reader, версия %s
Сборка %s</translation>
    </message>
    <message numerus="yes">
        <source>%s byte(s)</source>
        <translation>
            <numerusform>%s байт</numerusform>
            <numerusform>%s байта</numerusform>
            <numerusform>%s байт</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%s paragraph(s)</source>
        <translation>
            <numerusform>%s абзац</numerusform>
            <numerusform>%s абзаца</numerusform>
            <numerusform>%s абзацев</numerusform>
        </translation>
    </message>
    <message>
        <source>Format: %s</source>
        <translation>Формат: %s</translation>
    </message>
    <message>
        <source>Encoding: %s</source>
        <translation>Кодировка: %s</translation>
    </message>
    <message>
        <source>Compression: %s</source>
        <translation>Сжатие: %s</translation>
    </message>
    <message>
        <source>Position: %s</source>
        <translation>Позиция: %s</translation>
    </message>
    <message>
        <source>Auto, detected: %s</source>
        <translation>Авто, распознано: %s</translation>
    </message>
    <message>
        <source>No open file</source>
        <translation>Файл не открыт</translation>
    </message>
    <message>
        <source>ZIP, stored</source>
        <translation>ZIP, без сжатия</translation>
    </message>
    <message>
        <source>ZIP, deflated (%s)</source>
        <translation>ZIP, сжат (%s)</translation>
    </message>
    <message>
        <source>PDB, packed (%s)</source>
        <translation>PDB, сжат (%s)</translation>
    </message>
    <message>
        <source>PDB, not packed</source>
        <translation>PDB, без сжатия</translation>
    </message>
    <message>
        <source>Line per paragraph</source>
        <translation>Строка — абзац</translation>
    </message>
    <message>
        <source>Indented first line</source>
        <translation>Абзац с красной строки</translation>
    </message>
    <message>
        <source>MAC Line per paragraph</source>
        <translation>MAC: строка — абзац</translation>
    </message>
    <message>
        <source>MAC Indented first line</source>
        <translation>MAC: абзац с красной строки</translation>
    </message>
    <message>
        <source>Invalid format ID</source>
        <translation>Недопустимый номер формата</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>Основной текст</translation>
    </message>
    <message>
        <source>This file is not a book</source>
        <translation>Этот файл — не книга</translation>
    </message>
    <message>
        <source>The file is empty</source>
        <translation>Файл пуст</translation>
    </message>
    <message>
        <source>Can&apos;t open an archive inside an archive: &apos;%s&apos;</source>
        <translation>Архив внутри архива открыть нельзя: «%s»</translation>
    </message>
    <message>
        <source>&apos;%s&apos; has no body to show</source>
        <translation>В «%s» нет текста для показа</translation>
    </message>
    <message>
        <source>Can&apos;t add dictionary: %s: a path containing &quot;?&quot; cannot be stored in the list</source>
        <translation>Не удаётся добавить словарь: %s: путь, содержащий «?», нельзя сохранить в списке</translation>
    </message>
    <message>
        <source>Not found: %s — nearest: %s</source>
        <translation>Не найдено: %s — ближайшее: %s</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Не найдено</translation>
    </message>
    <message>
        <source>One book opens at a time; not opened: %s</source>
        <translation>Открывается одна книга за раз; не открыты: %s</translation>
    </message>
    <message>
        <source>Backspace</source>
        <translation>Backspace</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Сброс</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Shift</translation>
    </message>
    <message>
        <source>Ctrl</source>
        <translation>Ctrl</translation>
    </message>
    <message>
        <source>Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Caps Lock</source>
        <translation>Caps Lock</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Print Screen</source>
        <translation>Print Screen</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>Insert</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Meta</source>
        <translation>Meta</translation>
    </message>
    <message>
        <source>Sleep</source>
        <translation>Сон</translation>
    </message>
    <message>
        <source>Num Lock</source>
        <translation>Num Lock</translation>
    </message>
    <message>
        <source>Scroll Lock</source>
        <translation>Scroll Lock</translation>
    </message>
    <message>
        <source>Num %s</source>
        <translation>Num %s</translation>
    </message>
    <message>
        <source>Volume Up</source>
        <translation>Громкость +</translation>
    </message>
    <message>
        <source>Volume Down</source>
        <translation>Громкость −</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Без звука</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>Воспроизведение/пауза</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Стоп</translation>
    </message>
    <message>
        <source>Next track</source>
        <translation>Следующий трек</translation>
    </message>
    <message>
        <source>Previous track</source>
        <translation>Предыдущий трек</translation>
    </message>
    <message>
        <source>Back key</source>
        <translation>Кнопка «Назад»</translation>
    </message>
    <message>
        <source>Forward key</source>
        <translation>Кнопка «Вперёд»</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Камера</translation>
    </message>
    <message>
        <source>Camera focus</source>
        <translation>Фокус камеры</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Меню</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Увеличить</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Уменьшить</translation>
    </message>
    <message>
        <source>XML parse error: %s at line %d, column %d; the book was read as a browser would</source>
        <translation>Ошибка разбора XML: %s в строке %d, столбце %d; книга прочитана так, как её прочёл бы браузер</translation>
    </message>
    <message>
        <source>This book has no text to show</source>
        <translation>В этой книге нет текста, который можно показать</translation>
    </message>
    <message>
        <source>&apos;%s&apos; is too large to read as HTML</source>
        <translation>«%s» слишком велик, чтобы прочитать его как HTML</translation>
    </message>
    <message>
        <source>Can&apos;t open an EPUB book inside an archive: extract it first</source>
        <translation>Книгу EPUB внутри архива открыть нельзя: сначала извлеките её</translation>
    </message>
    <message>
        <source>This EPUB book has no container (META-INF/container.xml)</source>
        <translation>В этой книге EPUB нет контейнера (META-INF/container.xml)</translation>
    </message>
    <message>
        <source>This EPUB book&apos;s package is missing: %s</source>
        <translation>Пакет этой книги EPUB отсутствует: %s</translation>
    </message>
    <message>
        <source>This EPUB book&apos;s package can&apos;t be read: %s</source>
        <translation>Пакет этой книги EPUB не удаётся прочитать: %s</translation>
    </message>
    <message>
        <source>This EPUB book lists no chapters</source>
        <translation>В этой книге EPUB нет ни одной главы</translation>
    </message>
    <message>
        <source>This book is protected (DRM) and cannot be opened</source>
        <translation>Эта книга защищена (DRM), открыть её нельзя</translation>
    </message>
    <message>
        <source>A chapter of this EPUB book is missing and is skipped: %s</source>
        <translation>Глава этой книги EPUB отсутствует и пропущена: %s</translation>
    </message>
    <message>
        <source>Book too large to open: its chapters hold more than 2 GB</source>
        <translation>Книга слишком велика: её главы занимают больше 2 ГБ</translation>
    </message>
    <message>
        <source>EPUB</source>
        <translation>EPUB</translation>
    </message>
    <message>
        <source>Title: %s</source>
        <translation>Название: %s</translation>
    </message>
    <message>
        <source>Authors: %s</source>
        <translation>Авторы: %s</translation>
    </message>
    <message>
        <source>Language: %s</source>
        <translation>Язык: %s</translation>
    </message>
    <message>
        <source>Series: %s</source>
        <translation>Серия: %s</translation>
    </message>
    <message>
        <source>Cover: %s x %s pixels</source>
        <translation>Обложка: %s × %s пикселей</translation>
    </message>
    <message>
        <source>Heading 1</source>
        <translation>Заголовок 1</translation>
    </message>
    <message>
        <source>Heading 2</source>
        <translation>Заголовок 2</translation>
    </message>
    <message>
        <source>Heading 3</source>
        <translation>Заголовок 3</translation>
    </message>
    <message>
        <source>Heading 4</source>
        <translation>Заголовок 4</translation>
    </message>
    <message>
        <source>Heading 5</source>
        <translation>Заголовок 5</translation>
    </message>
    <message>
        <source>Heading 6</source>
        <translation>Заголовок 6</translation>
    </message>
    <message>
        <source>Block</source>
        <translation>Блок</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Список</translation>
    </message>
    <message>
        <source>List item</source>
        <translation>Пункт списка</translation>
    </message>
    <message>
        <source>Definition term</source>
        <translation>Термин</translation>
    </message>
    <message>
        <source>Definition</source>
        <translation>Определение</translation>
    </message>
    <message>
        <source>Table cell</source>
        <translation>Ячейка таблицы</translation>
    </message>
    <message>
        <source>Table heading</source>
        <translation>Заголовок таблицы</translation>
    </message>
    <message>
        <source>Preformatted</source>
        <translation>Моноширинный блок</translation>
    </message>
    <message>
        <source>Superscript</source>
        <translation>Верхний индекс</translation>
    </message>
    <message>
        <source>Subscript</source>
        <translation>Нижний индекс</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>Мелкий</translation>
    </message>
    <message>
        <source>Big</source>
        <translation>Крупный</translation>
    </message>
    <message>
        <source>Underlined</source>
        <translation>Подчёркнутый</translation>
    </message>
    <message>
        <source>Span</source>
        <translation>Фрагмент</translation>
    </message>
</context>
<context>
    <name>MessageBoxReporter</name>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Zelbo Reader</source>
        <translation>Zelbo Reader</translation>
    </message>
</context>
<context>
    <name>zelbo::AboutDialog</name>
    <message>
        <source>About Zelbo Reader</source>
        <translation>О программе Zelbo Reader</translation>
    </message>
</context>
<context>
    <name>zelbo::AddBookmarkDialog</name>
    <message>
        <source>Add bookmark</source>
        <translation>Добавить закладку</translation>
    </message>
</context>
<context>
    <name>zelbo::AutoscrollDialog</name>
    <message>
        <source>Autoscroll settings</source>
        <translation>Настройки автопрокрутки</translation>
    </message>
    <message>
        <source>Advanced toolbar</source>
        <translation>Расширенная панель</translation>
    </message>
    <message>
        <source>Autoscroll enable</source>
        <translation>Включить автопрокрутку</translation>
    </message>
    <message>
        <source>Line scroll</source>
        <translation>По строкам</translation>
    </message>
    <message>
        <source>Page scroll</source>
        <translation>По страницам</translation>
    </message>
    <message>
        <source>Autoscroll timeout (sec)</source>
        <translation>Интервал автопрокрутки (с)</translation>
    </message>
</context>
<context>
    <name>zelbo::ButtonsDialog</name>
    <message>
        <source>Buttons</source>
        <translation>Кнопки</translation>
    </message>
    <message>
        <source>Action:</source>
        <translation>Действие:</translation>
    </message>
    <message>
        <source>Grab key</source>
        <translation>Захватить клавишу</translation>
    </message>
    <message>
        <source>Release key</source>
        <translation>Освободить клавишу</translation>
    </message>
    <message>
        <source>Typed go-to (25g, 50%, 3L) uses %1: while it is listed here, it no longer types.</source>
        <translation>Переход по набору (25g, 50%, 3L) использует %1: пока клавиша в этом списке, она не набирается.</translation>
    </message>
</context>
<context>
    <name>zelbo::ColorsDialog</name>
    <message>
        <source>Colors</source>
        <translation>Цвета</translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>Цвет:</translation>
    </message>
    <message>
        <source>R:</source>
        <translation>К:</translation>
    </message>
    <message>
        <source>G:</source>
        <translation>З:</translation>
    </message>
    <message>
        <source>B:</source>
        <translation>С:</translation>
    </message>
    <message>
        <source>Display gamma:</source>
        <translation>Гамма экрана:</translation>
    </message>
</context>
<context>
    <name>zelbo::CommandLineHelp</name>
    <message>
        <source>Usage: zelbo-reader [BOOK]
       zelbo-reader -d
Shows an e-book a page at a time: FictionBook 2, plain text in any code page,
Palm DOC, and these inside ZIP archives.

  BOOK       the book to open; a book inside an archive is named
             archive.zip\folder\book.fb2. Without one, the book read last.
  -d         show the dictionary
  --help     show this help and end
  --version  show the version and end
  --         what follows is a book, even when it starts with &quot;-&quot;

A start hands its book to the reader already running, which opens it.
</source>
        <translation>Использование: zelbo-reader [КНИГА]
       zelbo-reader -d
Показывает электронную книгу по странице: FictionBook 2, простой текст в любой
кодировке, Palm DOC, а также их же внутри архивов ZIP.

  КНИГА      книга, которую открыть; книга внутри архива называется
             архив.zip\папка\книга.fb2. Без неё открывается последняя читанная.
  -d         показать словарь
  --help     показать эту справку и завершиться
  --version  показать версию и завершиться
  --         то, что дальше, — книга, даже если начинается с «-»

Запуск передаёт книгу уже работающей программе, и та открывает её.
</translation>
    </message>
</context>
<context>
    <name>zelbo::ContentsDialog</name>
    <message>
        <source>Confirm</source>
        <translation>Подтверждение</translation>
    </message>
    <message>
        <source>Delete this bookmark?</source>
        <translation>Удалить эту закладку?</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Содержание</translation>
    </message>
</context>
<context>
    <name>zelbo::DictionariesDialog</name>
    <message>
        <source>Dictionaries</source>
        <translation>Словари</translation>
    </message>
    <message>
        <source>&amp;Add...</source>
        <translation>&amp;Добавить...</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Удалить</translation>
    </message>
</context>
<context>
    <name>zelbo::DisplayDialog</name>
    <message>
        <source>Options</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Font:</source>
        <translation>Шрифт:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Размер:</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>Полужирный</translation>
    </message>
    <message>
        <source>Smooth fonts</source>
        <translation>Сглаживание шрифтов</translation>
    </message>
    <message>
        <source>Margins:</source>
        <translation>Поля:</translation>
    </message>
    <message>
        <source>Bottom margin:</source>
        <translation>Нижнее поле:</translation>
    </message>
    <message>
        <source>Hyphenate text</source>
        <translation>Переносы</translation>
    </message>
    <message>
        <source>Justify</source>
        <translation>Выравнивать по ширине</translation>
    </message>
    <message>
        <source>Rotate:</source>
        <translation>Поворот:</translation>
    </message>
    <message>
        <source>Columns:</source>
        <translation>Колонки:</translation>
    </message>
    <message>
        <source>Show progress bar</source>
        <translation>Показывать шкалу прочитанного</translation>
    </message>
</context>
<context>
    <name>zelbo::DisplaySample</name>
    <message>
        <source>Sample</source>
        <translation>Образец</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
</context>
<context>
    <name>zelbo::FileFormatDialog</name>
    <message>
        <source>File Format</source>
        <translation>Формат файла</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Авто</translation>
    </message>
    <message>
        <source>File format:</source>
        <translation>Формат файла:</translation>
    </message>
    <message>
        <source>Encoding:</source>
        <translation>Кодировка:</translation>
    </message>
</context>
<context>
    <name>zelbo::FindDialog</name>
    <message>
        <source>Find text</source>
        <translation>Поиск текста</translation>
    </message>
    <message>
        <source>Find what:</source>
        <translation>Найти:</translation>
    </message>
    <message>
        <source>Match case</source>
        <translation>С учётом регистра</translation>
    </message>
</context>
<context>
    <name>zelbo::GrabKeyDialog</name>
    <message>
        <source>Grab key</source>
        <translation>Захватить клавишу</translation>
    </message>
    <message>
        <source>Press any key...</source>
        <translation>Нажмите любую клавишу...</translation>
    </message>
</context>
<context>
    <name>zelbo::LoadProgressWindow</name>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>zelbo::MiscOptionsDialog</name>
    <message>
        <source>Miscellaneous options</source>
        <translation>Прочие настройки</translation>
    </message>
    <message>
        <source>Allow running multiple instances
of Zelbo Reader</source>
        <translation>Разрешить запуск нескольких
копий Zelbo Reader</translation>
    </message>
    <message>
        <source>Use dictionary</source>
        <translation>Использовать словарь</translation>
    </message>
    <message>
        <source>Rotate buttons</source>
        <translation>Поворачивать кнопки</translation>
    </message>
    <message>
        <source>Font cache size:</source>
        <translation>Размер кэша шрифтов:</translation>
    </message>
    <message>
        <source>fonts</source>
        <translation>шрифтов</translation>
    </message>
    <message>
        <source>File buffer size:</source>
        <translation>Размер буфера файла:</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>КБ</translation>
    </message>
    <message>
        <source>Save bookmarks for</source>
        <translation>Хранить закладки для</translation>
    </message>
    <message>
        <source>last files</source>
        <translation>последних файлов</translation>
    </message>
    <message>
        <source>Show notes in a popup</source>
        <translation>Показывать сноски во всплывающем окне</translation>
    </message>
    <message>
        <source>Turn pages by tapping
the page edges</source>
        <translation>Листать касанием
краёв страницы</translation>
    </message>
</context>
<context>
    <name>zelbo::OpenFileDialog</name>
    <message>
        <source>Open file</source>
        <translation>Открыть файл</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>Имя файла</translation>
    </message>
</context>
<context>
    <name>zelbo::ReaderView</name>
    <message>
        <source>Open link</source>
        <translation>Открыть ссылку</translation>
    </message>
    <message>
        <source>This link leads out of the book:

%1

Open it?</source>
        <translation>Эта ссылка ведёт за пределы книги:

%1

Открыть её?</translation>
    </message>
</context>
<context>
    <name>zelbo::StylesDialog</name>
    <message>
        <source>Styles</source>
        <translation>Стили</translation>
    </message>
    <message>
        <source>Element:</source>
        <translation>Элемент:</translation>
    </message>
    <message>
        <source>Font size:</source>
        <translation>Размер шрифта:</translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>Цвет:</translation>
    </message>
    <message>
        <source>Align:</source>
        <translation>Выравнивание:</translation>
    </message>
    <message>
        <source>Bold:</source>
        <translation>Полужирный:</translation>
    </message>
    <message>
        <source>Italic:</source>
        <translation>Курсив:</translation>
    </message>
    <message>
        <source>Underline:</source>
        <translation>Подчёркнутый:</translation>
    </message>
    <message>
        <source>Left indent:</source>
        <translation>Отступ слева:</translation>
    </message>
    <message>
        <source>Right indent:</source>
        <translation>Отступ справа:</translation>
    </message>
    <message>
        <source>First line:</source>
        <translation>Первая строка:</translation>
    </message>
    <message>
        <source>Publisher styles</source>
        <translation>Стили издателя</translation>
    </message>
    <message>
        <source>Books&apos; own style sheets format their text over these styles</source>
        <translation>Собственные таблицы стилей книг оформляют их текст поверх этих стилей</translation>
    </message>
</context>
<context>
    <name>zelbo::VEZEvodi</name>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Вперёд</translation>
    </message>
    <message>
        <source>Table of contents and bookmarks...</source>
        <translation>Содержание и закладки...</translation>
    </message>
    <message>
        <source>Add a bookmark...</source>
        <translation>Добавить закладку...</translation>
    </message>
    <message>
        <source>Find...</source>
        <translation>Найти...</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Найти далее</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Add bookmark...</source>
        <translation>Добавить закладку...</translation>
    </message>
    <message>
        <source>Contents...</source>
        <translation>Содержание...</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>Недавние файлы</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>Открыть...</translation>
    </message>
    <message>
        <source>About...</source>
        <translation>О программе...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <translation>Полный экран</translation>
    </message>
    <message>
        <source>Rotate right</source>
        <translation>Повернуть вправо</translation>
    </message>
    <message>
        <source>Rotate left</source>
        <translation>Повернуть влево</translation>
    </message>
    <message>
        <source>File format...</source>
        <translation>Формат файла...</translation>
    </message>
    <message>
        <source>Display...</source>
        <translation>Экран...</translation>
    </message>
    <message>
        <source>Colors...</source>
        <translation>Цвета...</translation>
    </message>
    <message>
        <source>Styles...</source>
        <translation>Стили...</translation>
    </message>
    <message>
        <source>Buttons...</source>
        <translation>Кнопки...</translation>
    </message>
    <message>
        <source>Autoscroll...</source>
        <translation>Автопрокрутка...</translation>
    </message>
    <message>
        <source>Dictionaries</source>
        <translation>Словари</translation>
    </message>
    <message>
        <source>General...</source>
        <translation>Общие...</translation>
    </message>
    <message>
        <source>Zelbo Reader</source>
        <translation>Zelbo Reader</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Сервис</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>No Files</source>
        <translation>Нет файлов</translation>
    </message>
    <message>
        <source>Configure...</source>
        <translation>Настроить...</translation>
    </message>
    <message>
        <source>Dictionary</source>
        <translation>Словарь</translation>
    </message>
</context>
</TS>
