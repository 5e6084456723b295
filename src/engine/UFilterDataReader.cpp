/*
 * Puts a reader in front of another one to change which columns or rows are seen. The column
 * filter translates its column number through the index list before it asks the inner reader; the
 * row filter shifts row numbers by StartIndex and ends after LoadRows rows. The inner reader is
 * borrowed and must outlive the filter.
 */
#include "engine/UFilterDataReader.h"

#include <algorithm>
#include <charconv>

#include "platform/UExceptions.h"

std::string TFilterDataReader::GetInfo() {
    // typeid of the object gives the derived class, so a stack of filters lists each layer by its
    // own name.
    return "FilterDataReader class " + ClassNameOf(typeid(*this)) + "\r\n " + Inner->GetInfo();
}

TPartColumnDataReader::TPartColumnDataReader(TDataReader* inner,
                                             const std::vector<std::string>& columnIndexes)
    : TFilterDataReader(inner) {
    ColumnIndexes.reserve(columnIndexes.size());
    for (const std::string& text : columnIndexes) {
        int32_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops without error at the first foreign character, so "3x" would pass as 3
        // without the end test. An empty text fails through ec.
        if (ec != std::errc() || end != text.data() + text.size())
            throw EVellmarError("'" + text + "' is not a valid integer value");
        ColumnIndexes.push_back(value);
    }
}

int32_t TPartColumnDataReader::InnerIndex(int32_t index) const {
    // at throws std::out_of_range for an index outside the list, negative ones included, as the
    // cast makes them huge.
    return ColumnIndexes.at(static_cast<size_t>(index));
}

std::string TPartColumnDataReader::GetFieldName(int32_t index) {
    int32_t inner = InnerIndex(index);
    return inner == -1 ? std::string() : Inner->GetFieldName(inner);
}

std::string_view TPartColumnDataReader::GetValue(int32_t index) {
    int32_t inner = InnerIndex(index);
    return inner == -1 ? std::string_view() : Inner->GetValue(inner);
}

std::string_view TPartColumnDataReader::FilteredValue(int32_t index) {
    int32_t inner = InnerIndex(index);
    return inner == -1 ? std::string_view() : Inner->FilteredValue(inner);
}

bool TPartColumnDataReader::IsNull(int32_t index) {
    int32_t inner = InnerIndex(index);
    // A column mapped to -1 is empty but not null.
    return inner != -1 && Inner->IsNull(inner);
}

void TPartRowDataReader::Open() {
    // Makes the next HasNext go to the range's start again; Reopen and OpenFirst end up here too.
    Positioned = false;
    Inner->Open();
}

void TPartRowDataReader::GotoIndex(int64_t index) {
    Positioned = true;
    // With StartIndex 11, row 1 of the range is inner row 11.
    Inner->GotoIndex(index + StartIndex - 1);
}

bool TPartRowDataReader::HasNext() {
    if (!Positioned) GotoIndex(1);
    return Inner->HasNext() && GetRecordIndex() <= LoadRows;
}

int64_t TPartRowDataReader::RangeRows(int64_t inner) const {
    if (inner < 0) return -1;
    // With StartIndex 11 and LoadRows 5, 12 inner rows leave 2, 100 leave 5, and 4 give -6, which
    // is raised to 0 below.
    int64_t rows = std::min(inner + 1 - StartIndex, LoadRows);
    return std::max<int64_t>(rows, 0);
}

TPartColumnDataReader* TPartColumnDataReaderAdapter::NewReader(
    TDataReader* inner, const std::vector<std::string>& indexes) {
    // The assignment destroys the previous filter, so pointers from earlier calls are no longer
    // valid. If the constructor throws, the previous filter stays.
    Reader = std::make_unique<TPartColumnDataReader>(inner, indexes);
    return Reader.get();
}
