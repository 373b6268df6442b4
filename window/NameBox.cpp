#include "NameBox.h"

#include "Charset.h"
#include "DropDownView.h"
#include "LocaleText.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace keldora {

namespace {

QString Decoded(std::string_view bytes) {
    return DecodeLocaleText(bytes);
}

// A name is one line of the list files: text pasted into a box is cut at its first line break,
// and NUL characters are dropped, so that a name can never split or end the files it is saved in.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override {
        const auto lineBreak = std::find_if(input.cbegin(), input.cend(),
                                            [](QChar c) { return c == u'\r' || c == u'\n'; });
        if (lineBreak != input.cend()) {
            input.truncate(lineBreak - input.cbegin());
            position = std::min(position, static_cast<int>(input.size()));
        }
        for (qsizetype at = input.indexOf(QChar(u'\0')); at >= 0;
             at = input.indexOf(QChar(u'\0'), at)) {
            input.remove(at, 1);
            if (position > at)
                --position;
        }
        return Acceptable;
    }
};

bool IsSteppingKey(const QKeyEvent& key) {
    if (key.modifiers() & Qt::AltModifier)
        return false; // Alt+Up and Alt+Down open and close the list
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

NameBox::NameBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The list changes only by the program: Return must not add the typed text, and no
    // completion may change what the user typed.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // Return or leaving the box would make the box pick the entry equal to the typed text and
    // report that as a choice: a change the user did not make, and a search of the whole list.
    disconnect(lineEdit(), SIGNAL(editingFinished()), this, nullptr);
    lineEdit()->setMaxLength(std::numeric_limits<int>::max()); // no limit of its own
    lineEdit()->setValidator(new OneLineValidator(this));
    setMaxVisibleItems(8);
    // Measuring every entry for a size hint would cost a pass over the whole list.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* list = new DropDownView(this);
    setView(list);
    list->installEventFilter(this);

    connect(lineEdit(), &QLineEdit::textEdited, this, &NameBox::Changed);
    connect(this, qOverload<int>(&QComboBox::activated), this, &NameBox::Choose);
}

EntryListModel& NameBox::List() const {
    return *static_cast<EntryListModel*>(model());
}

void NameBox::SetList(EntryListModel& list) {
    if (model() == &list)
        return;
    if (auto* old = qobject_cast<EntryListModel*>(model()))
        disconnect(old, nullptr, this, nullptr);
    KeepText();
    {
        const QSignalBlocker programChange(this);
        setModel(&list);
        setCurrentIndex(-1);
    }
    RestoreText();
    // Connected after the box's own reactions, which may replace the shown text.
    connect(&list, &QAbstractItemModel::modelAboutToBeReset, this, &NameBox::KeepText);
    connect(&list, &QAbstractItemModel::modelReset, this, &NameBox::RestoreText);
    connect(&list, &QAbstractItemModel::rowsAboutToBeInserted, this, &NameBox::KeepText);
    connect(&list, &QAbstractItemModel::rowsInserted, this, &NameBox::RestoreText);
}

std::string NameBox::Text() const {
    const QString shown = QComboBox::currentText();
    if (shown == shownText_)
        return bytes_;
    return EncodeLocaleText(shown);
}

void NameBox::SetText(const std::string& text) {
    if (Shows(text))
        return;
    ShowBytes(text);
}

bool NameBox::Shows(const std::string& text) const {
    try {
        return Text() == text;
    } catch (const ECharsetError&) {
        return false; // typed text that the locale's set cannot hold equals no stored text
    }
}

void NameBox::ShowEntry(std::ptrdiff_t position) {
    const EntryList& entries = List().Entries();
    const bool listed =
        position >= 0 && static_cast<std::size_t>(position) < entries.size() && position < count();
    {
        const QSignalBlocker programChange(this);
        setCurrentIndex(listed ? static_cast<int>(position) : -1);
    }
    ShowBytes(listed ? entries[static_cast<std::size_t>(position)] : std::string_view());
}

void NameBox::ShowBytes(std::string_view bytes) {
    bytes_ = bytes;
    shownText_ = Decoded(bytes);
    const QSignalBlocker programChange(this);
    QComboBox::setEditText(shownText_);
}

void NameBox::showPopup() {
    SyncCurrentEntry();
    QComboBox::showPopup();
}

void NameBox::keyPressEvent(QKeyEvent* event) {
    const bool plain =
        !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
    const int key = event->key();
    if (plain && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                  key == Qt::Key_PageDown)) {
        SyncCurrentEntry();
        // A text that matches no entry leaves the box without a current entry: stepping either
        // way chooses the first.
        if (currentIndex() < 0) {
            event->accept();
            if (count() > 0) {
                {
                    const QSignalBlocker programChange(this);
                    setCurrentIndex(0);
                }
                Choose(0);
            }
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

int NameBox::CurrentEntry() const {
    const int row = currentIndex();
    if (row >= 0 && itemText(row) == QComboBox::currentText())
        return row;
    std::string text;
    try {
        text = Text();
    } catch (const ECharsetError&) {
        return -1;
    }
    const std::ptrdiff_t position = List().FindIgnoringCase(text);
    return position >= 0 && position < count() ? static_cast<int>(position) : -1;
}

void NameBox::SyncCurrentEntry() {
    const int row = CurrentEntry();
    if (row == currentIndex())
        return;
    // Qt shows the entry it makes current; the box keeps the text the user sees.
    KeepText();
    {
        const QSignalBlocker programChange(this);
        setCurrentIndex(row);
    }
    RestoreText();
}

void NameBox::KeepText() {
    keptText_ = QComboBox::currentText();
}

void NameBox::RestoreText() {
    if (QComboBox::currentText() == keptText_)
        return;
    const QSignalBlocker programChange(this);
    QComboBox::setEditText(keptText_);
}

void NameBox::Choose(int row) {
    const EntryList& entries = List().Entries();
    if (row >= 0 && static_cast<std::size_t>(row) < entries.size()) {
        bytes_ = entries[static_cast<std::size_t>(row)];
        shownText_ = QComboBox::currentText();
    }
    emit Changed();
}

bool NameBox::eventFilter(QObject* watched, QEvent* event) {
    // Stepping through the open list with the keyboard chooses each entry it reaches, as a
    // choice by mouse does; the list itself would only highlight it.
    if (watched == view() && event->type() == QEvent::KeyPress &&
        IsSteppingKey(*static_cast<QKeyEvent*>(event))) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int before = currentIndex() < 0 ? -1 : view()->currentIndex().row();
        // Without a current entry (the list highlights its first row only for the keyboard's
        // sake) a step either way chooses the first entry, as in the closed box.
        if (before < 0 && key != Qt::Key_Home && key != Qt::Key_End)
            view()->setCurrentIndex(model()->index(0, modelColumn(), rootModelIndex()));
        else
            static_cast<QObject*>(view())->event(event);
        const int after = view()->currentIndex().row();
        if (after >= 0 && after != before) {
            {
                const QSignalBlocker programChange(this);
                setCurrentIndex(after);
            }
            Choose(after);
        }
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace keldora
