#pragma once
// The statement builder behind the SQL script export: from a destination table structure it
// builds one statement template (INSERT, UPDATE or upsert in the target kind's dialect) with
// one placeholder per column, and turns each row's values into SQL literals.
//
// A row is filled as a record: NewRecord, then SetValue or SetNullValue per column, then
// GetRecordSql. The template is kept as pieces of text and column slots, so every
// placeholder is filled where it stands whole and no inserted literal is ever scanned again.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/UDBHelper.h"
#include "engine/UDataReader.h"
#include "engine/UFieldType.h"
#include "engine/UNumberFormatParser.h"
#include "platform/UObject.h"

class TTableStruct;

class TSqlCreator : public TObject {
public:
    TSqlCreator();
    ~TSqlCreator() override;

    // The names of the source columns whose field type is numeric, and of those that are
    // binary (their values arrive as hexadecimal digits); the types themselves tell booleans
    // and floating-point columns when the destination records no field types.
    void SetSourceFieldTypes(const std::map<std::string, TFieldType>& sourceFieldTypes);
    // Keeps the destination structure (not owned) and creates the helper of its DBType.
    void SetTableStruct(TTableStruct& tableStruct);
    // The structure's sample reading (date formats, numeric columns) from source rows.
    void ReadSourceSample(const TSampleRows& rows);

    std::string GetDeleteSql() const;
    std::string GetTruncateSql() const;

    // Prepares the columns and returns the statement template with ":" + param placeholders.
    // An update whose UpdateKey names none of the columns is refused here, before any row.
    std::string BuildStatement();

    // Starts a row: every column shows its placeholder until it is given a value.
    void NewRecord();
    // The value of column `index` as an SQL literal, by the column's class.
    virtual void SetValue(int index, std::string_view value);
    // A NULL value: the column's whole placeholder expression becomes null.
    void SetNullValue(int index);
    // The template with the row's literals, filled in one pass.
    std::string GetRecordSql() const;
    // The same appended to `out` (the row loop's form, which reuses its storage).
    void AppendRecordSql(std::string& out) const;

    const std::vector<std::string>& DateColumns() const { return dateColumns_; }
    const std::vector<std::string>& NumericColumns() const { return numericColumns_; }
    const std::vector<std::string>& LobColumns() const { return lobColumns_; }
    // Columns whose hexadecimal values are written as the kind's binary literal.
    const std::vector<std::string>& BinaryColumns() const { return binaryColumns_; }
    bool HasBlobs() const { return hasBlobs_; }

private:
    TDBHelper& Helper() const;
    // One piece of the template: fixed text, or the placeholder expression of a column.
    struct TPiece {
        std::string text;
        int column = -1;
    };
    // What a row puts in the place of a column's placeholder expression.
    struct TFill {
        bool set = false;
        bool wholeExpression = false;  // replaces the whole expression, else only ":" + param
        std::string literal;
    };
    // What SetValue needs of a column, looked up once rather than for every value.
    struct TColumnRule {
        bool binary = false;
        bool date = false;
        bool sampledDate = false;     // a date kind whose format was guessed from samples
        bool serverDateText = false;  // ... which the kind reads from the server's text as it is
        bool boolean = false;
        // A timestamp with time zone: its literal keeps the instant (see
        // TDBHelper::AppendInstantLiteral), whatever date format the column has.
        bool instant = false;
        bool numeric = false;
        // A floating-point or decimal column (or a number column of unknown type): NaN, the
        // infinities and -0 take the kind's literals for them.
        bool specialNumbers = false;
        TNumberType numberType = TNumberType::Unknown;
        bool hasNullIf = false;
        std::string nullIfUpper;  // the NullIf text in upper case
        // The placeholder cut at every ":" + param, for joining around the literal.
        std::vector<std::string> placeholderParts;
    };

    void BuildParamNames();
    void ClassifyColumns();
    std::string DateExpression(size_t index) const;
    std::string PlainExpression(size_t index, bool largeObject) const;
    void BuildPlaceholders();
    // The statement with a slot marker in place of each placeholder, and its pieces.
    std::string BuildTemplateText(const std::vector<std::string>& slots) const;
    std::string ParseNumber(size_t index, const std::string& value);
    std::string BooleanLiteral(std::string_view value) const;
    // The kind's literal of a special number, or the row's error where the kind has none.
    bool FillSpecialNumber(std::string_view value, const TColumnRule& rule, TFill& fill) const;
    TFieldType FieldTypeOf(const std::string& name) const;
    const TColumnRule& RuleOf(size_t index);
    // What the value of column i puts in the statement, by the column's class.
    void FillValue(size_t i, std::string_view value, TFill& fill);
    void FillDate(size_t i, const TColumnRule& rule, std::string_view value, TFill& fill);
    void BuildColumnRules();
    void AppendFilledExpression(std::string& out, size_t column) const;
    TTableStruct& Struct() const;
    size_t CheckedIndex(int index) const;

    std::vector<std::string> paramNames_;
    std::vector<std::string> dateColumns_;
    std::vector<std::string> numericColumns_;
    std::vector<std::string> lobColumns_;
    std::vector<std::string> binaryColumns_;
    std::vector<std::string> placeholders_;
    TNumberFormatParser numberParser_;
    std::vector<TNumberFormat> numberFormats_;
    bool hasBlobs_ = false;
    std::vector<std::string> sourceNumericNames_;
    std::vector<std::string> sourceBinaryNames_;
    std::map<std::string, TFieldType> sourceFieldTypes_;
    TTableStruct* tableStruct_ = nullptr;
    std::unique_ptr<TDBHelper> helper_;

    std::vector<TPiece> pieces_;
    std::vector<TFill> fills_;
    std::vector<TColumnRule> columnRules_;
    bool columnRulesValid_ = false;
};

// The parameter name of a column that is not yet in `taken` (letter case ignored):
// punctuation to "_", "p_" + name cut to 28 characters + "_0", numbered while taken.
std::string SqlParamName(const std::string& columnName, const std::vector<std::string>& taken);
