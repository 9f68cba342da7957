#pragma once
// The manual's place for every help context a window carries: the one table that turns the
// number behind F1 and the Help buttons into a page of the built manual and an anchor on it.
// The manual lives in the program folder as help/<language folder>/<page>.html.
#include <QList>
#include <QString>

struct HelpTopic {
    int context = 0;
    QString page;    // file name without ".html"; "index" is the contents page
    QString anchor;  // empty on the contents page
};

// Context 0 and every number without an entry open the contents page.
constexpr int kHelpContents = 0;

// The contexts the windows carry. Login, search, column layout, the note, the custom summary and
// the console's pages keep the numbers they always had; the others are grouped by chapter.
namespace help_context {
// Getting started.
constexpr int Login = 1;
constexpr int ConnectDatabase = 2;
constexpr int BusinessDate = 3;
constexpr int StartPage = 4;
constexpr int CompanyAccounts = 5;
// The note list, the search and the layout.
constexpr int Search = 6;
constexpr int ColumnProperty = 9;
constexpr int ListSort = 10;
// Master data.
constexpr int ItemEditor = 101;
constexpr int ItemList = 102;
constexpr int Customers = 103;
constexpr int Suppliers = 104;
constexpr int DepartmentsAndStaff = 105;
constexpr int Dictionaries = 106;
constexpr int PriceHistory = 107;
constexpr int CodeNumbering = 108;
// Delivery notes.
constexpr int DeliveryNote = 202;
constexpr int NoteList = 203;
constexpr int DeliverySetup = 204;
constexpr int ItemPicker = 205;
constexpr int DiscountChain = 206;
constexpr int Invoice = 207;
constexpr int PrintPreview = 208;
constexpr int NoteAttachments = 209;
constexpr int NoteNumbering = 210;
// Operators.
constexpr int Operators = 301;
constexpr int ChangePassword = 302;
constexpr int OnlineUsers = 303;
// Import and export.
constexpr int Import = 401;
constexpr int Export = 402;
// Templates and the designer.
constexpr int ReportLayouts = 501;
constexpr int ReportDesigner = 502;
// Statistics.
constexpr int Statistics = 601;
constexpr int CustomSummary = 608;
// The message platform.
constexpr int MessagePlatform = 701;
constexpr int SendMessage = 702;
// The HTTP service.
constexpr int DynamicServer = 801;
// The console.
constexpr int ConsoleFirstPage = 910;  // the console's pages are 910 + page index
constexpr int DecimalUpgrade = 920;
}  // namespace help_context

// Every entry of the table (the contents page included), in context order.
const QList<HelpTopic>& HelpTopics();

// The entry of `context`; the contents page when the table has none.
HelpTopic HelpTopicOf(int context);

// The manual's language folder for an interface language name: "zh" for the Chinese languages,
// "en" for every other one (the manual exists in these two).
QString HelpLanguageFolder(const QString& languageName);

// The absolute file of the page of `topic` in the manual below `helpRoot` ("<program>/help") in
// the language of `languageName`; the English page when that language has no manual (and the
// wanted page, to name in a message, when neither exists).
QString HelpPageFile(const QString& helpRoot, const QString& languageName, const HelpTopic& topic);

// The same page of the manual as `pageFile` (a page in one of the language folders below the
// manual's root) in the language of `languageName`; empty when that language has no such page.
QString HelpPageInLanguage(const QString& pageFile, const QString& languageName);
