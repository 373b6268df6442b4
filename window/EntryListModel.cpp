#include "EntryListModel.h"

#include "LocaleText.h"
#include "Parallel.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace keldora {

namespace {

int RowsOf(const EntryList& entries) {
    return static_cast<int>(std::min<std::size_t>(entries.size(), std::numeric_limits<int>::max()));
}

} // namespace

EntryListModel::EntryListModel(EntryList& entries, QObject* parent)
    : QAbstractListModel(parent), entries_(&entries), published_(RowsOf(entries)) {}

int EntryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : published_;
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (!index.isValid() || index.row() >= published_ ||
        static_cast<std::size_t>(index.row()) >= entries_->size())
        return {};
    const std::string_view entry = (*entries_)[static_cast<std::size_t>(index.row())];
    return DecodeLocaleText(entry);
}

std::ptrdiff_t EntryListModel::FindIgnoringCase(std::string_view text) {
    WaitForIndex();
    return index_.Find(*entries_, text);
}

void EntryListModel::IndexInBackground() {
    WaitForIndex();
    // A short list is indexed by its first lookup, in less time than a thread takes to start.
    if (entries_->Text().size() < keldora::BytesWorthAThread)
        return;
    try {
        indexing_ = std::jthread([this] {
            try {
                index_.Update(*entries_);
            } catch (...) {
                // Out of memory, say: the next lookup builds the index itself, and fails as a
                // lookup does.
                index_.Clear();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the next lookup builds the index itself.
    }
}

void EntryListModel::WaitForIndex() {
    if (indexing_.joinable())
        indexing_.join();
}

void EntryListModel::PublishAppended() {
    const int rows = RowsOf(*entries_);
    if (rows <= published_)
        return;
    beginInsertRows(QModelIndex(), published_, rows - 1);
    published_ = rows;
    endInsertRows();
}

EntryListModel::Replacement::Replacement(EntryListModel& model) : model_(model) {
    model_.WaitForIndex();
    model_.beginResetModel();
    model_.index_.Clear();
}

EntryListModel::Replacement::~Replacement() {
    model_.published_ = RowsOf(*model_.entries_);
    model_.index_.Clear();
    model_.endResetModel();
}

} // namespace keldora
