#pragma once
// Settings files with the semantics of Windows INI files: sections and keys matched without
// regard to case, values kept raw (no quoting or escaping), the first of two equal keys wins,
// a missing key yields the caller's default. The whole file is read when the object is made
// and written back in one piece by save(), atomically, and only when something changed.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class IniFile {
public:
    // Reads `path`; a missing file behaves as an empty one. A file that exists but cannot be read
    // reads as empty too, but is never written: save() fails.
    explicit IniFile(const QString& path);

    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, or hexadecimal with a "$" or "0x" prefix; anything else yields the default.
    int readInteger(const QString& section, const QString& key, int def) const;
    // Stored as an integer: any non-zero value is true.
    bool readBool(const QString& section, const QString& key, bool def) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    // Key/value pairs of one section in file order.
    QList<QPair<QString, QString>> sectionValues(const QString& section) const;
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    bool isModified() const { return m_modified; }
    // Why the existing file could not be read; empty when it was read or did not exist.
    const QString& readError() const { return m_readError; }
    // Files holding secrets are created readable by their owner only.
    void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }

    // Writes the file when modified (creating folders as needed). Returns false and a message
    // (logged) on failure, also when the existing file could not be read; the previous file stays
    // intact.
    bool save(QString* error = nullptr);

    // Parses an integer the way readInteger does.
    static bool parseInteger(const QString& text, int* value);

private:
    struct Line {
        QString key;    // empty for comment and other lines, kept as they were
        QString value;  // or the raw text of a non-key line
    };
    struct Section {
        QString name;
        QList<Line> lines;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    const Line* findLine(const QString& section, const QString& key) const;

    QString m_path;
    QList<Section> m_sections;  // the first one, unnamed, holds lines before any section
    bool m_modified = false;
    bool m_ownerOnly = false;
    QString m_readError;
};

// One-shot helpers: open the file, read or write one value, close. The writers write (and save)
// only when the key is missing or holds another value.
int IniReadInteger(const QString& file, const QString& section, const QString& key, int def);
QString IniReadString(const QString& file, const QString& section, const QString& key, const QString& def);
bool IniReadBool(const QString& file, const QString& section, const QString& key, bool def);
bool IniWriteIntegerIfChanged(const QString& file, const QString& section, const QString& key, int value);
bool IniWriteBoolIfChanged(const QString& file, const QString& section, const QString& key, bool flag);
bool IniWriteStringIfChanged(const QString& file, const QString& section, const QString& key, const QString& value);
