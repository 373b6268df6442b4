// A name box: an editable drop-down list of names whose change event is raised only for what the
// user does, and whose text is kept as bytes.
#pragma once

#include "EntryListModel.h"

#include <QComboBox>

#include <cstddef>
#include <string>

namespace keldora {

class NameBox : public QComboBox {
    Q_OBJECT

public:
    explicit NameBox(QWidget* parent = nullptr);

    // The box's own list: what it drops down and where a name is looked up.
    EntryListModel& List() const;
    // Makes list the box's own list; the shown text stays as it was.
    void SetList(EntryListModel& list);

    // The shown text as bytes: an entry's own bytes while the box shows an entry that the program
    // set or the user chose, else the typed text encoded by the locale's charset. Throws
    // ECharsetError for typed text that the locale's charset cannot hold.
    std::string Text() const;
    // Shows the text, raising no change event.
    void SetText(const std::string& text);
    // Shows the entry at position, or the empty text when the list has none there, raising no
    // change event.
    void ShowEntry(std::ptrdiff_t position);

    // Opens the list at the current entry, or at none when the text matches no entry.
    void showPopup() override;

signals:
    // The user edited the text (typing, deleting, cutting, pasting, undoing) or chose an entry
    // from the list (by mouse, or by stepping with the arrow keys); the box already shows the new
    // text.
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Shows(const std::string& text) const;
    // The entry the box shows: the one it last showed or chose while the text is still that
    // entry's, else the first entry that the text matches, else -1.
    int CurrentEntry() const;
    // Makes CurrentEntry Qt's current index, keeping the shown text.
    void SyncCurrentEntry();
    void ShowBytes(std::string_view bytes);
    void KeepText();
    void RestoreText();
    void Choose(int row);

    std::string bytes_; // the bytes behind shownText_
    QString shownText_; // what the box showed when bytes_ was set
    QString keptText_;  // the shown text while the list is being changed
};

} // namespace keldora
