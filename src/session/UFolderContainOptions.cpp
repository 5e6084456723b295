/*
 * Turns the settings of a folder into the file destination of one item. Folder, encoding and
 * compression sit in FolderOptions, the format settings in Template; both are saved, loaded and
 * compared under the same section, so their keys must stay distinct. ConfigItem copies them into
 * the item's own file options and leaves the shared ones unchanged.
 */
#include "session/UFolderContainOptions.h"

#include "session/UFileDestOptions.h"
#include "session/USessionObjectFactory.h"

TFolderContainOptions::TFolderContainOptions(const std::string& destType,
                                             TConvertSessionObjectFactory& factory)
    : DestTypeValue(destType), Template(factory.NewFileExportOptions(destType)) {}

void TFolderContainOptions::SaveToFile(TIniFile& file, const std::string& section) const {
    FolderOptions.SaveToFile(file, section);
    Template->SaveToFile(file, section);
}

void TFolderContainOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    FolderOptions.LoadFromFile(file, section);
    Template->LoadFromFile(file, section);
}

bool TFolderContainOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && FolderOptions.Equals(o->FolderOptions) && Template->Equals(*o->Template);
}

void TFolderContainOptions::ConfigItem(TDestOptions& dest, const TReferableItems& names) {
    TFileDestOptions& file = FileDestOf(dest, "TFolderContainOptions.ConfigItem");
    // A compressed file says so in its name, as the tools that read it expect.
    std::string suffix;
    TCompressionKind compression = CompressionKindOf(FolderOptions.Compression.Compression);
    // A kind other than None and Gzip gets ".zst", so a newly added kind needs its own case here.
    if (compression != TCompressionKind::None)
        suffix = compression == TCompressionKind::Gzip ? ".gz" : ".zst";
    // Folder "/out", name "orders", extension "csv" and Gzip give "/out/orders.csv.gz".
    file.SetDestFile(FolderOptions.DestFolder + "/" + SafeFileName(names.DestName) + "." +
                     Template->Extension() + suffix);
    file.SetEncoding(FolderOptions.Encoding);
    file.SetCompression(FolderOptions.Compression);
    file.FormatOptions().Assign(*Template);
    // Set after Assign, so that copying the template cannot replace the item's own name.
    file.FormatOptions().SetItemName(names.SourceName);
}
