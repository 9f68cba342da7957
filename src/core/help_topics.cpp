/*
 * Maps each help context of the program to a page and section of the manual, and finds that page's
 * file in the wanted language. HelpTopics() holds the fixed table. HelpTopicOf() looks a context
 * up in it, falling back to the contents entry. HelpPageFile() then turns the topic into a file
 * under the help root, using English when the language has no such page. HelpPageInLanguage()
 * switches an already found page to another language folder. Only two language folders, zh and en,
 * come out of HelpLanguageFolder().
 */
#include "core/help_topics.h"

#include <QDir>
#include <QFileInfo>

const QList<HelpTopic>& HelpTopics()
{
    using namespace help_context;
    // Built once, on the first call, and shared after that. Several contexts point at the same
    // page and section (Login and BusinessDate both open first-login). The five console pages are
    // consecutive contexts counted from ConsoleFirstPage.
    static const QList<HelpTopic> topics = {
        {kHelpContents, QStringLiteral("index"), QString()},
        {Login, QStringLiteral("getting-started"), QStringLiteral("first-login")},
        {ConnectDatabase, QStringLiteral("getting-started"), QStringLiteral("first-start")},
        {BusinessDate, QStringLiteral("getting-started"), QStringLiteral("first-login")},
        {StartPage, QStringLiteral("getting-started"), QStringLiteral("main-window")},
        {CompanyAccounts, QStringLiteral("getting-started"), QStringLiteral("accounts")},
        {Search, QStringLiteral("note-list"), QStringLiteral("search")},
        {ColumnProperty, QStringLiteral("note-list"), QStringLiteral("columns")},
        {ListSort, QStringLiteral("note-list"), QStringLiteral("sort")},
        {ItemEditor, QStringLiteral("master-data"), QStringLiteral("item-editor")},
        {ItemList, QStringLiteral("master-data"), QStringLiteral("items")},
        {Customers, QStringLiteral("master-data"), QStringLiteral("customers")},
        {Suppliers, QStringLiteral("master-data"), QStringLiteral("suppliers")},
        {DepartmentsAndStaff, QStringLiteral("master-data"), QStringLiteral("staff")},
        {Dictionaries, QStringLiteral("master-data"), QStringLiteral("dictionaries")},
        {PriceHistory, QStringLiteral("master-data"), QStringLiteral("item-editor")},
        {CodeNumbering, QStringLiteral("master-data"), QStringLiteral("codes")},
        {DeliveryNote, QStringLiteral("delivery-note"), QStringLiteral("write")},
        {NoteList, QStringLiteral("note-list"), QStringLiteral("note-list")},
        {DeliverySetup, QStringLiteral("delivery-note"), QStringLiteral("parameters")},
        {ItemPicker, QStringLiteral("delivery-note"), QStringLiteral("write")},
        {DiscountChain, QStringLiteral("delivery-note"), QStringLiteral("pricing")},
        {Invoice, QStringLiteral("delivery-note"), QStringLiteral("invoice")},
        {PrintPreview, QStringLiteral("delivery-note"), QStringLiteral("print")},
        {NoteAttachments, QStringLiteral("delivery-note"), QStringLiteral("attachments")},
        {NoteNumbering, QStringLiteral("delivery-note"), QStringLiteral("numbering")},
        {Operators, QStringLiteral("operators"), QStringLiteral("operators")},
        {ChangePassword, QStringLiteral("operators"), QStringLiteral("password")},
        {OnlineUsers, QStringLiteral("operators"), QStringLiteral("online")},
        {Import, QStringLiteral("import-export"), QStringLiteral("import")},
        {Export, QStringLiteral("import-export"), QStringLiteral("export")},
        {ReportLayouts, QStringLiteral("templates"), QStringLiteral("layouts")},
        {ReportDesigner, QStringLiteral("templates"), QStringLiteral("designer")},
        {Statistics, QStringLiteral("note-list"), QStringLiteral("statistics")},
        {CustomSummary, QStringLiteral("note-list"), QStringLiteral("custom-summary")},
        {MessagePlatform, QStringLiteral("messages"), QStringLiteral("platform")},
        {SendMessage, QStringLiteral("messages"), QStringLiteral("send")},
        {DynamicServer, QStringLiteral("http-service"), QStringLiteral("start")},
        {ConsoleFirstPage + 0, QStringLiteral("console"), QStringLiteral("database")},
        {ConsoleFirstPage + 1, QStringLiteral("console"), QStringLiteral("script")},
        {ConsoleFirstPage + 2, QStringLiteral("console"), QStringLiteral("backup")},
        {ConsoleFirstPage + 3, QStringLiteral("console"), QStringLiteral("restore")},
        {ConsoleFirstPage + 4, QStringLiteral("console"), QStringLiteral("widths")},
        {DecimalUpgrade, QStringLiteral("console"), QStringLiteral("upgrade")},
    };
    return topics;
}

HelpTopic HelpTopicOf(int context)
{
    // A linear search in table order; an unknown context gets the first entry, which is the
    // contents page "index".
    for (const HelpTopic& topic : HelpTopics())
        if (topic.context == context)
            return topic;
    return HelpTopics().front();
}

QString HelpLanguageFolder(const QString& languageName)
{
    // Any language name beginning with CHINESE, in any case, uses zh; every other name uses en.
    return languageName.startsWith(QLatin1String("CHINESE"), Qt::CaseInsensitive) ? QStringLiteral("zh")
                                                                                  : QStringLiteral("en");
}

QString HelpPageFile(const QString& helpRoot, const QString& languageName, const HelpTopic& topic)
{
    const QString name = topic.page + QStringLiteral(".html");
    const QDir root(helpRoot);
    const QString wanted = root.filePath(HelpLanguageFolder(languageName) + QLatin1Char('/') + name);
    const QString english = root.filePath(QStringLiteral("en/") + name);
    // English is used only when the wanted file is missing and the English one exists; otherwise
    // the wanted path is returned even if it is missing. Example: root /h, language English, page
    // note-list gives /h/en/note-list.html.
    return QDir::cleanPath(!QFileInfo::exists(wanted) && QFileInfo::exists(english) ? english : wanted);
}

QString HelpPageInLanguage(const QString& pageFile, const QString& languageName)
{
    const QFileInfo page(pageFile);
    // The help root is taken as the parent of the page's language folder.
    const QDir root = QFileInfo(page.absolutePath()).dir();
    const QString translated = QDir::cleanPath(root.filePath(HelpLanguageFolder(languageName) + QLatin1Char('/') + page.fileName()));
    // Example: /h/en/note-list.html with a CHINESE name gives /h/zh/note-list.html when that file
    // exists, and an empty string otherwise.
    return QFileInfo::exists(translated) ? translated : QString();
}
