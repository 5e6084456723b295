#include "db/USqlCreator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "db/UDBHelper.h"
#include "db/UDBObjectFactory.h"
#include "db/UDBUtil.h"
#include "engine/UTableStruct.h"
#include "platform/UExceptions.h"
#include "platform/ULog.h"
#include "platform/UStrUtil.h"

namespace {

constexpr size_t kParamNameLength = 28;
constexpr size_t kNumberedStem = 26;

bool ContainsText(const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& item) { return StrUtil::SameText(item, name); });
}

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A whole decimal number (with an optional "-").
std::optional<long long> IntegerOf(std::string_view text) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Every "'&" written "&", and CR and LF turned into blanks.
std::string WithoutAmpQuoteAndBreaks(std::string_view value) {
    std::string result = StrUtil::ReplaceAll(value, "'&", "&");
    std::replace(result.begin(), result.end(), '\r', ' ');
    std::replace(result.begin(), result.end(), '\n', ' ');
    return result;
}

bool IsNullDateWord(const std::string& text) {
    static const char* const kWords[] = {"-",
                                         "--",
                                         "null",
                                         "n/a",
                                         "1899-12-31",
                                         "1899-12-31 00:00:00",
                                         "1900-01-01",
                                         "1900-01-01 00:00:00",
                                         "0000-00-00 00:00:00.0",
                                         "00-00-0000",
                                         "0/0/0 0:0:0.0"};
    return text.empty() || std::any_of(std::begin(kWords), std::end(kWords),
                                       [&](const char* w) { return text == w; });
}

bool IsBinaryType(TFieldType type) {
    return type == TFieldType::Bytes || IsBlobFieldType(type);
}

// An even number of hexadecimal digits: the text readers make of binary values. No digits
// are no bytes, a binary literal too: some kinds will not turn a text into binary at all.
bool IsHexText(std::string_view text) {
    // Without the locale lookup of isxdigit: this runs for every binary value.
    auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), hex);
}

// A number as SQL reads it: a sign, digits with a decimal point, an exponent.
bool IsNumberLiteral(std::string_view text) {
    size_t i = 0;
    auto digits = [&] {
        size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t whole = digits();
    size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        fraction = digits();
    }
    if (whole + fraction == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

// Words that stand for no number in a number column. NaN is a value of its own.
bool IsNullNumberWord(const std::string& text) {
    for (const char* word : {"null", "n/a", "na", "-", "--", ""})
        if (text == word) return true;
    return false;
}

// The type that decides how a column's special numbers are written; none for a type whose
// values are never NaN, infinite or a negative zero.
std::optional<TNumberType> SpecialNumberTypeOf(TFieldType type) {
    switch (type) {
        case TFieldType::Float:
        case TFieldType::Extended:
            return TNumberType::Double;
        case TFieldType::Single:
            return TNumberType::Real;
        case TFieldType::BCD:
        case TFieldType::FMTBcd:
        case TFieldType::Currency:
            return TNumberType::Decimal;
        default:
            return std::nullopt;
    }
}

// NaN, an infinity (as the server prints them, or the short spellings) or a negative zero.
std::optional<TSpecialNumber> SpecialNumberOf(std::string_view value) {
    // The common case, a number that starts with a digit, costs no copy.
    if (!value.empty() && std::isdigit(static_cast<unsigned char>(value.front())))
        return std::nullopt;
    std::string word = StrUtil::ToLower(StrUtil::Trim(std::string(value)));
    if (word == "nan" || word == "+nan" || word == "-nan") return TSpecialNumber::NaN;
    if (word == "infinity" || word == "+infinity" || word == "inf" || word == "+inf")
        return TSpecialNumber::Infinity;
    if (word == "-infinity" || word == "-inf") return TSpecialNumber::NegativeInfinity;
    if (!word.empty() && word[0] == '-' && IsNumberLiteral(word)) {
        std::string_view mantissa(word);
        mantissa = mantissa.substr(0, mantissa.find('e'));
        if (mantissa.find_first_of("123456789") == std::string_view::npos)
            return TSpecialNumber::NegativeZero;
    }
    return std::nullopt;
}

// The slot marker of column i in a template under construction. Names never hold NUL (the
// builder refuses them), so a marker cannot be confused with the text around it.
std::string SlotMarker(size_t index) {
    return std::string(1, '\0') + std::to_string(index) + std::string(1, '\0');
}

void RefuseNul(const std::string& name) {
    if (name.find('\0') != std::string::npos)
        throw EVellmarError("The name " + StrUtil::ReplaceAll(name, std::string(1, '\0'), "\\0") +
                            " holds a NUL character.");
}

// A column-map entry that asks for date handling; "Not A Date" asks for none.
bool IsDateFormat(const std::string& format) {
    return !format.empty() && !StrUtil::SameText(format, "Not A Date");
}

}  // namespace

std::string SqlParamName(const std::string& columnName, const std::vector<std::string>& taken) {
    std::string name;
    for (char c : columnName) {
        if (c == '\r' || c == '\n') continue;
        static const std::string kToUnderscore = " .-:\"\\?|`~!@#$%^&*()[]<>'";
        name += kToUnderscore.find(c) != std::string::npos ? '_' : c;
    }
    if (size_t slash = name.find('/'); slash != std::string::npos) name.resize(slash);
    name = StrUtil::Utf16Left("p_" + name, kParamNameLength) + "_0";
    while (ContainsText(taken, name)) {
        long long counter = 1;
        if (StrUtil::Utf16Length(name) > kNumberedStem) {
            std::string rest = StrUtil::Utf16Copy(name, kNumberedStem + 1, name.size());
            if (rest.size() > 1 && rest[0] == '_' && rest[1] != '-') {
                if (auto number = IntegerOf(std::string_view(rest).substr(1)))
                    counter = *number + 1;
            }
        }
        name = StrUtil::Utf16Left(name, kNumberedStem) + fmt::format("_{:03d}", counter);
    }
    return name;
}

TSqlCreator::TSqlCreator() = default;
TSqlCreator::~TSqlCreator() = default;

TTableStruct& TSqlCreator::Struct() const {
    if (!tableStruct_) throw EVellmarError("TSqlCreator has no table structure.");
    return *tableStruct_;
}

TDBHelper& TSqlCreator::Helper() const {
    Struct();
    return *helper_;
}

void TSqlCreator::SetSourceFieldTypes(const std::map<std::string, TFieldType>& sourceFieldTypes) {
    sourceNumericNames_.clear();
    sourceBinaryNames_.clear();
    sourceFieldTypes_ = sourceFieldTypes;
    for (const auto& [name, type] : sourceFieldTypes) {
        if (IsNumericFieldType(type)) sourceNumericNames_.push_back(name);
        if (IsBinaryType(type)) sourceBinaryNames_.push_back(name);
    }
}

void TSqlCreator::SetTableStruct(TTableStruct& tableStruct) {
    helper_ = TDBObjectFactory::CreateDBHelper(tableStruct.DBType());
    tableStruct_ = &tableStruct;
}

void TSqlCreator::ReadSourceSample(const TSampleRows& rows) {
    Struct().ReadSourceSampleForToFile(rows, sourceFieldTypes_);
    columnRulesValid_ = false;
    dateColumns_.clear();
    for (const auto& [name, format] : Struct().DateFormats.Items())
        if (IsDateFormat(format)) dateColumns_.push_back(name);
}

std::string TSqlCreator::GetDeleteSql() const {
    return "delete from " + Helper().QualifiedName(Struct().Schema, Struct().TableName);
}

std::string TSqlCreator::GetTruncateSql() const {
    return "truncate table " + Helper().QualifiedName(Struct().Schema, Struct().TableName);
}

void TSqlCreator::BuildParamNames() {
    paramNames_.clear();
    for (const std::string& name : Struct().FieldNames)
        paramNames_.push_back(SqlParamName(name, paramNames_));
}

void TSqlCreator::ClassifyColumns() {
    TTableStruct& s = Struct();
    columnRulesValid_ = false;
    dateColumns_.clear();
    numericColumns_.clear();
    lobColumns_.clear();
    binaryColumns_.clear();
    hasBlobs_ = false;
    if (s.FieldTypes.empty()) {
        for (const auto& [name, format] : s.DateFormats.Items())
            if (IsDateFormat(format)) dateColumns_.push_back(name);
        // The sampled guess only where the source told no types: a text column of
        // number-looking values ("00001") is still a text.
        numericColumns_ = sourceFieldTypes_.empty() ? s.NumericFields : sourceNumericNames_;
        binaryColumns_ = sourceBinaryNames_;
        return;
    }
    for (const std::string& name : s.FieldNames) {
        auto it = s.FieldTypes.find(name);
        TFieldType type = it == s.FieldTypes.end() ? TFieldType::Unknown : it->second;
        if (IsBinaryType(type)) binaryColumns_.push_back(name);
        if (IsDateTimeFieldType(type)) {
            dateColumns_.push_back(name);
        } else if (IsNumericFieldType(type)) {
            numericColumns_.push_back(name);
        } else if (IsLargeObjectFieldType(type)) {
            lobColumns_.push_back(name);
            if (IsBlobFieldType(type)) hasBlobs_ = true;
        }
    }
}

std::string TSqlCreator::PlainExpression(size_t index, bool largeObject) const {
    const std::string& param = paramNames_[index];
    std::string typeText = Struct().FieldDBTypes.Value(Struct().FieldNames[index]);
    if (typeText.empty()) return ":" + param;
    return largeObject ? helper_->GetLobParamExpr(param, typeText)
                       : helper_->GetParamExpr(param, typeText);
}

std::string TSqlCreator::DateExpression(size_t index) const {
    if (!helper_->HasStringToDateFunction()) return PlainExpression(index, false);
    TTableStruct& s = Struct();
    const std::string& name = s.FieldNames[index];
    TFieldType type = TFieldType::DateTime;
    if (!s.FieldTypes.empty()) {
        auto it = s.FieldTypes.find(name);
        type = it == s.FieldTypes.end() ? TFieldType::Unknown : it->second;
    }
    if (s.IsSampledDateColumn(name) && helper_->ReadsServerDateText())
        return PlainExpression(index, false);
    std::string format = s.DateFormatParser().ToFunctionFormat(s.DateFormats.Value(name), type);
    if (StrUtil::Trim(format).empty() || StrUtil::ToLower(format) == "auto detect")
        return PlainExpression(index, false);
    const std::string param = ":" + paramNames_[index];
    // A format holding ParamName is an expression of its own around the value.
    if (format.find("ParamName") != std::string::npos)
        return StrUtil::ReplaceFirst(format, "ParamName", param);
    // The format is a string literal: a quote in it must not end the literal.
    return helper_->GetStringToDateFunction(type) + "(" + param + ",'" +
           helper_->EscapeString(format) + "')";
}

void TSqlCreator::BuildPlaceholders() {
    placeholders_.clear();
    const auto& names = Struct().FieldNames;
    for (size_t i = 0; i < names.size(); ++i) {
        if (Contains(lobColumns_, names[i]))
            placeholders_.push_back(PlainExpression(i, true));
        else if (Contains(dateColumns_, names[i]))
            placeholders_.push_back(DateExpression(i));
        else
            placeholders_.push_back(PlainExpression(i, false));
    }
}

std::string TSqlCreator::BuildTemplateText(const std::vector<std::string>& slots) const {
    TTableStruct& s = Struct();
    const TDBHelper& h = *helper_;
    std::string mode = StrUtil::ToLower(s.Mode);
    std::string qualified = h.QualifiedName(s.Schema, s.TableName);
    if (mode == "update") {
        // Without a key column the update would change every row of the table.
        std::optional<size_t> key = TDBHelper::FindKeyColumn(s.FieldNames, s.UpdateKey);
        if (!key)
            throw EVellmarError("Update Key \"" + s.UpdateKey + "\" is none of the columns of " +
                                qualified + ": an update needs a key column.");
        std::string sets;
        for (size_t i = 0; i < s.FieldNames.size(); ++i)
            if (i != *key)
                sets += (sets.empty() ? "" : ",") + h.QuoteName(s.FieldNames[i]) + "=" + slots[i];
        return "update " + qualified + " set " + sets + "\r\nwhere " +
               h.QuoteName(s.FieldNames[*key]) + "=" + slots[*key] + " ";
    }
    if (mode == "upsert")
        return h.GetUpsertSql(s.Schema, s.TableName, slots, s.FieldNames, s.UpdateKey);
    std::string values;
    for (size_t i = 0; i < slots.size(); ++i) values += (i > 0 ? "," : "") + slots[i];
    return "insert into " + qualified + " (" + h.QuoteNameList(s.FieldNames) + ") \r\n" +
           "  values (" + values + ") ";
}

std::string TSqlCreator::BuildStatement() {
    TTableStruct& s = Struct();
    for (const std::string& name : s.FieldNames) RefuseNul(name);
    RefuseNul(s.Schema);
    RefuseNul(s.TableName);
    RefuseNul(s.UpdateKey);

    s.DateFormatParser().ResetCaches();
    BuildParamNames();
    ClassifyColumns();
    numberFormats_.assign(s.FieldNames.size(), TNumberFormat::nfUndefined);
    BuildPlaceholders();

    std::vector<std::string> slots;
    for (size_t i = 0; i < s.FieldNames.size(); ++i) slots.push_back(SlotMarker(i));
    std::string text = BuildTemplateText(slots);

    pieces_.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t open = text.find('\0', pos);
        if (open == std::string::npos) {
            pieces_.push_back({text.substr(pos), -1});
            break;
        }
        size_t close = text.find('\0', open + 1);
        if (open > pos) pieces_.push_back({text.substr(pos, open - pos), -1});
        pieces_.push_back({std::string(), std::stoi(text.substr(open + 1, close - open - 1))});
        pos = close + 1;
    }
    NewRecord();
    return GetRecordSql();
}

void TSqlCreator::NewRecord() {
    // Cleared in place, so each literal keeps its storage from row to row.
    fills_.resize(placeholders_.size());
    for (TFill& fill : fills_) {
        fill.set = false;
        fill.wholeExpression = false;
        fill.literal.clear();
    }
}

void TSqlCreator::BuildColumnRules() {
    TTableStruct& s = Struct();
    columnRules_.assign(placeholders_.size(), TColumnRule());
    for (size_t i = 0; i < columnRules_.size(); ++i) {
        const std::string& name = s.FieldNames[i];
        TColumnRule& rule = columnRules_[i];
        rule.binary = Contains(binaryColumns_, name);
        rule.date = Contains(dateColumns_, name);
        rule.sampledDate = rule.date && s.IsSampledDateColumn(name);
        rule.serverDateText = rule.sampledDate && helper_->ReadsServerDateText();
        TFieldType type = FieldTypeOf(name);
        rule.boolean = type == TFieldType::Boolean;
        rule.instant = type == TFieldType::TimeStampOffset;
        rule.numeric = Contains(numericColumns_, name);
        if (std::optional<TNumberType> numberType = SpecialNumberTypeOf(type)) {
            rule.specialNumbers = true;
            rule.numberType = *numberType;
        } else if (rule.numeric && !IsNumericFieldType(type)) {
            rule.specialNumbers = true;  // a number column of no known type
        }
        rule.hasNullIf = s.NullIfs.Contains(name);
        if (rule.hasNullIf) rule.nullIfUpper = StrUtil::ToUpper(s.NullIfs.Value(name));
        // Cut where ReplaceAll would replace: left to right, without overlaps.
        const std::string& placeholder = placeholders_[i];
        const std::string param = ":" + paramNames_[i];
        size_t start = 0;
        for (size_t at; (at = placeholder.find(param, start)) != std::string::npos;
             start = at + param.size())
            rule.placeholderParts.push_back(placeholder.substr(start, at - start));
        rule.placeholderParts.push_back(placeholder.substr(start));
    }
    columnRulesValid_ = true;
}

const TSqlCreator::TColumnRule& TSqlCreator::RuleOf(size_t index) {
    if (!columnRulesValid_) BuildColumnRules();
    return columnRules_[index];
}

size_t TSqlCreator::CheckedIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= fills_.size())
        throw EVellmarError(fmt::format("List index out of bounds ({})", index));
    return static_cast<size_t>(index);
}

std::string TSqlCreator::ParseNumber(size_t index, const std::string& value) {
    if (numberFormats_[index] == TNumberFormat::nfUndefined) {
        numberFormats_[index] = numberParser_.DetectFormat(value);
        TLog::Global().Debug("In TSqlCreator.ParseNumber, " + Struct().FieldNames[index] + " => " +
                             NumberFormatName(numberFormats_[index]));
    }
    return numberParser_.FormatNumber(value, numberFormats_[index], "SQL");
}

TFieldType TSqlCreator::FieldTypeOf(const std::string& name) const {
    // The destination's own types when it records any, else the source column's.
    const std::map<std::string, TFieldType>& types =
        Struct().FieldTypes.empty() ? sourceFieldTypes_ : Struct().FieldTypes;
    auto it = types.find(name);
    return it == types.end() ? TFieldType::Unknown : it->second;
}

std::string TSqlCreator::BooleanLiteral(std::string_view value) const {
    std::string word = StrUtil::ToLower(StrUtil::Trim(std::string(value)));
    for (const char* yes : {"true", "t", "y", "yes", "on", "是"})
        if (word == yes) return helper_->BooleanLiteral(true);
    for (const char* no : {"false", "f", "n", "no", "off", "否"})
        if (word == no) return helper_->BooleanLiteral(false);
    // Any other number reads as true unless it is zero.
    if (!IsNumberLiteral(word))
        throw EConvertError("'" + std::string(value) + "' is not a valid boolean value");
    return helper_->BooleanLiteral(std::strtod(word.c_str(), nullptr) != 0);
}

bool TSqlCreator::FillSpecialNumber(std::string_view value, const TColumnRule& rule,
                                    TFill& fill) const {
    std::optional<TSpecialNumber> special = SpecialNumberOf(value);
    if (!special) return false;
    // Decimals have no negative zero: -0 is 0 there, written as any number is.
    if (*special == TSpecialNumber::NegativeZero && rule.numberType == TNumberType::Decimal)
        return false;
    fill.literal = helper_->SpecialNumberLiteral(*special, rule.numberType);
    if (fill.literal.empty())
        throw EConvertError("'" + std::string(value) + "' is not a number " + Struct().DBType() +
                            " can store");
    return true;
}

void TSqlCreator::SetValue(int index, std::string_view value) {
    size_t i = CheckedIndex(index);
    TFill& fill = fills_[i];
    fill.set = false;
    fill.wholeExpression = false;
    fill.literal.clear();
    FillValue(i, value, fill);
    // Only now: a value that fails leaves the column unset rather than half filled.
    fill.set = true;
}

void TSqlCreator::FillValue(size_t i, std::string_view value, TFill& fill) {
    const TColumnRule& rule = RuleOf(i);
    // The user's NullIf text is a NULL, in every kind of column, as the reader's NULL is.
    if (rule.hasNullIf && StrUtil::ToUpper(value) == rule.nullIfUpper) {
        fill.wholeExpression = true;
        fill.literal = "null";
        return;
    }
    std::string_view v = value;

    // Binary values arrive as hexadecimal digits; the kind's binary literal restores the
    // bytes, where a text literal would store the digits.
    if (rule.binary && IsHexText(v)) {
        if (std::string literal = helper_->GetBinaryLiteral(std::string(v)); !literal.empty()) {
            fill.literal = std::move(literal);
            return;
        }
    }

    if (rule.instant) {
        // The whole expression: a conversion function around it would drop the offset.
        fill.wholeExpression = true;
        helper_->AppendInstantLiteral(fill.literal, v);
        return;
    }
    if (rule.date) return FillDate(i, rule, v, fill);
    if (rule.boolean) {
        // Neither an empty text nor the word null is a truth value.
        fill.literal = v.empty() || v == "null" ? "null" : BooleanLiteral(v);
        return;
    }
    if (rule.specialNumbers && FillSpecialNumber(v, rule, fill)) return;
    if (rule.numeric) {
        // Once the column's format is known to be the plain one, a number is its own
        // literal; everything else takes the full parse below.
        if (numberFormats_[i] == TNumberFormat::nfNormal && IsNumberLiteral(v)) {
            fill.literal.assign(v);
            return;
        }
        std::string number = WithoutAmpQuoteAndBreaks(v);
        std::string t = StrUtil::ToLower(StrUtil::Trim(number));
        if (t.find('(') != std::string::npos) {
            size_t open = number.find('(');
            size_t close = number.find(')', open + 1);
            number = number.substr(
                open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        }
        if (IsNullNumberWord(t)) {
            fill.literal = "null";
            return;
        }
        fill.literal = ParseNumber(i, number);
        // Any other text would stand in the statement as SQL of its own.
        if (!IsNumberLiteral(fill.literal))
            throw EConvertError("'" + std::string(value) + "' is not a valid number");
        return;
    }
    // A text is exactly its text: the word null, quotes and ampersands included.
    helper_->AppendTextLiteral(fill.literal, v);
}

void TSqlCreator::FillDate(size_t i, const TColumnRule& rule, std::string_view value, TFill& fill) {
    TTableStruct& s = Struct();
    std::string text = WithoutAmpQuoteAndBreaks(value);
    std::string t = StrUtil::ToLower(StrUtil::Trim(text));
    if (IsNullDateWord(t)) {
        fill.wholeExpression = true;
        fill.literal = "null";
        return;
    }
    if (t == helper_->GetCurrentTimeExpr()) {
        fill.wholeExpression = true;
        fill.literal = t;
        return;
    }
    TDateFormatParser& parser = s.DateFormatParser();
    const std::string format = s.DateFormats.Value(s.FieldNames[i]);
    // The value as it is, in place of the conversion: infinity, dates before Christ and years
    // past 9999 that no pattern reads; and, in a column of a date kind whose format was
    // guessed from samples, a value of another form (a fraction of a second) or one with an
    // offset, which the conversion would drop. The target column reads the server's text.
    bool asText = rule.serverDateText || TDateFormatParser::IsSpecialDateText(text);
    if (!asText && rule.sampledDate)
        asText = !parser.ValueFits(text, format) ||
                 StrUtil::ToUpper(parser.FormatOfSpelling(format)).find("TZR") != std::string::npos;
    if (asText) {
        fill.wholeExpression = helper_->HasStringToDateFunction();
        fill.literal = '\'';
        helper_->AppendEscaped(fill.literal, text);
        fill.literal += '\'';
        return;
    }
    // A value the column map's format cannot read is an error of its row, never a guess.
    if (!rule.sampledDate && parser.IsKnownFormat(format) && !parser.ValueFits(text, format))
        throw EConvertError("'" + text + "' does not fit the date format " + format);
    // Escaped after formatting: the parser moves parts of the value around and could part an
    // escaped quote from its pair.
    fill.literal += '\'';
    helper_->AppendEscaped(fill.literal, parser.FormatValue(text, format));
    fill.literal += '\'';
}

void TSqlCreator::SetNullValue(int index) {
    TFill& fill = fills_[CheckedIndex(index)];
    fill.set = true;
    fill.wholeExpression = true;
    fill.literal.assign("null");  // keeps the literal's room for the next rows
}

void TSqlCreator::AppendFilledExpression(std::string& out, size_t column) const {
    const TFill& fill = fills_[column];
    if (!fill.set) {
        out += placeholders_[column];
        return;
    }
    if (fill.wholeExpression) {
        out += fill.literal;
        return;
    }
    const std::vector<std::string>& parts = columnRules_[column].placeholderParts;
    out += parts[0];
    for (size_t p = 1; p < parts.size(); ++p) out.append(fill.literal).append(parts[p]);
}

std::string TSqlCreator::GetRecordSql() const {
    std::string sql;
    AppendRecordSql(sql);
    return sql;
}

void TSqlCreator::AppendRecordSql(std::string& out) const {
    for (const TPiece& piece : pieces_) {
        if (piece.column < 0)
            out += piece.text;
        else
            AppendFilledExpression(out, static_cast<size_t>(piece.column));
    }
}
