// A list of entries (names or date texts) as the item model of the boxes that show it.
#pragma once

#include "ListFile.h"
#include "NameIndex.h"

#include <QAbstractListModel>

#include <thread>

namespace keldora {

// Views a list that lives elsewhere, without copying it: every entry's bytes are decoded by the
// locale's charset only when a box shows that entry. Boxes whose lists are equal share one model.
// The list may grow behind the model's back; the views learn of the new entries from
// PublishAppended, and of a replaced list from the brackets of Replacement.
class EntryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit EntryListModel(EntryList& entries, QObject* parent = nullptr);

    const EntryList& Entries() const { return *entries_; }
    EntryList& Entries() { return *entries_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Position of the first entry equal to text but for letter case, -1 when there is none: the
    // answer of FindName, from an index that follows the list.
    std::ptrdiff_t FindIgnoringCase(std::string_view text);

    // Takes the list into the index on a thread of its own, so that the first lookup in a long
    // list finds the index ready or nearly so. Until WaitForIndex, or a lookup or a Replacement,
    // which wait for it, nothing may change the list.
    void IndexInBackground();
    void WaitForIndex();

    // Tells the views of the entries appended since the last call.
    void PublishAppended();

    // Brackets a replacement of the whole list: the views see the new entries once it ends, also
    // when it ends by a failure.
    class Replacement {
    public:
        explicit Replacement(EntryListModel& model);
        ~Replacement();
        Replacement(const Replacement&) = delete;
        Replacement& operator=(const Replacement&) = delete;

    private:
        EntryListModel& model_;
    };

private:
    EntryList* entries_;
    int published_; // the rows the views know of
    FoldedIndex index_;
    std::jthread indexing_; // last: joined before the index and the list go
};

} // namespace keldora
