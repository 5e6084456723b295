#pragma once
// Text pieces of date values shared by the kinds that rearrange values themselves (SQL Server,
// Access, DBF). Positions count UTF-16 code units from 1; "the date part" is the text before
// the first blank and "the time part" the text after it.
#include <string>
#include <vector>

namespace DateValueText {

size_t Length(const std::string& value);
// `count` units from the 1-based position `start`; the rest of the text for npos.
std::string Copy(const std::string& value, size_t start, size_t count = std::string::npos);
std::string DatePart(const std::string& value);
std::string TimePart(const std::string& value);
// The text before the first `separator` (all of it when there is none) and after it (empty).
std::string Before(const std::string& value, const std::string& separator);
std::string After(const std::string& value, const std::string& separator);
// The words between runs of white space, and the text after the first `count` words and the
// white space that follows them.
std::vector<std::string> Words(const std::string& value);
std::string AfterWords(const std::string& value, size_t count);
// Every number of one digit gets a leading zero ("5/3/24 9:07" gives "05/03/24 09:07"), so
// that parts taken by position land where the format puts them.
std::string PadOneDigitNumbers(const std::string& value);

// Rows shared by several kinds.
// Day, month and year separated by `separator` as yyyy-mm-dd, then a blank and the time part
// when there is one.
std::string DayMonthYearToIso(const std::string& value, char separator);
// yyyymmddhh24miss as yyyy-mm-dd hh:mi:ss.
std::string CompactDateTimeToIso(const std::string& value);
// yyyymm as the first day of that month.
std::string YearMonthToFirstDay(const std::string& value);
// mm.dd.yyyy hh24.mi.ss as mm/dd/yyyy hh24:mi:ss.
std::string DottedDateTimeToSlashColon(const std::string& value);
// yyyy:mm:dd and a time part as yyyy-mm-dd and that time part.
std::string ColonDateToDash(const std::string& value);

}  // namespace DateValueText
