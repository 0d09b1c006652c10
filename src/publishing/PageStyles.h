#pragma once
// Page styles and block formats: font markup split from the stored font
// formats, the style blocks of the eight page blocks, and the page body
// attributes. Read the run's settings row (kept once per run).
#include <QString>

namespace zk::publishing {

struct RunState;

// A design value as it may be written into a page: `value` when it is valid
// for the column's kind (colour, number, alignment, font format), else the
// column's built-in value, with one log line per column and run.
QString DesignText(RunState& st, const QString& column, const QString& value);
// Replaces every design value of the run's settings that is not valid for
// its kind (step 4); background columns that name a picture are left alone.
void CheckDesignSettings(RunState& st);

class PublishRun;

// The opening (closing false) or closing (true) markup of a stored font format.
QString GetFFormatString(const QString& FormatString, bool closing);
void AssignFFormatVal(PublishRun& run);
void makeCSS(PublishRun& run);
QString fullpgContentCSS(PublishRun& run, int formattype);
QString fullpgContentCSSreference(PublishRun& run, int formattype, const QString& content, bool Onlyfontformat,
                                  int TdWidth);
QString Navigationformatstring(PublishRun& run, int formattype, int contenttype, const QString& content,
                               bool Rowtag);
void body_width_alignment(PublishRun& run, int pagetype);

}  // namespace zk::publishing
