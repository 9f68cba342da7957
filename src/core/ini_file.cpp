#include "core/ini_file.h"

#include "core/log.h"
#include "core/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Settings and language files come from three sources: this program (UTF-8), editors that put a
// byte-order mark before UTF-8 or UTF-16, and the earlier Windows program, which wrote the Chinese
// code page. Text that is neither valid UTF-8 nor marked is read as GB18030 (a superset of GBK
// and GB2312) rather than by the locale, which on Linux is UTF-8 and would lose every Chinese
// value; save() always writes UTF-8, so such a file is converted on its next write.
QString decodeFile(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16(QByteArrayView(bytes).sliced(2));
    }
    const QByteArrayView data = bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(data);
    if (!utf8.hasError())
        return text;
    QStringDecoder chinese("GB18030");
    if (chinese.isValid())
        return chinese(data);
    WriteLog(QStringLiteral("No GB18030 decoder: a settings file that is not UTF-8 is read as Latin-1"));
    return QString::fromLatin1(data);
}

// Why a file that is there could not be read; never empty.
QString readFailure(const QFile& file)
{
    const QString reason = file.errorString();
    return reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}

bool holdsSecrets(const QString& path)
{
    return sameName(QFileInfo(path).fileName(), QStringLiteral("stock.ini"));
}

}  // namespace

IniFile::IniFile(const QString& path) : m_path(path), m_ownerOnly(holdsSecrets(path))
{
    m_sections.append(Section{});
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Missing is empty; there but unreadable is not, and must not be written over (save()
        // refuses and logs it; settings are read often, and most readers only read).
        if (QFileInfo::exists(path))
            m_readError = readFailure(file);
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_readError = readFailure(file);
        return;
    }
    QString text = decodeFile(bytes);
    if (text.endsWith(u'\n'))
        text.chop(1);  // the last line break ends a line, it does not start an empty one
    if (text.isEmpty())
        return;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        const QStringView trimmed = raw.trimmed();
        if (trimmed.startsWith(u'[')) {
            qsizetype close = trimmed.indexOf(u']');
            QStringView name = close > 0 ? trimmed.mid(1, close - 1) : trimmed.mid(1);
            m_sections.append(Section{name.trimmed().toString(), {}});
            continue;
        }
        const qsizetype eq = trimmed.indexOf(u'=');
        if (eq > 0 && !trimmed.startsWith(u';')) {
            m_sections.last().lines.append(
                Line{trimmed.left(eq).trimmed().toString(), trimmed.mid(eq + 1).trimmed().toString()});
        } else {
            m_sections.last().lines.append(Line{QString(), raw.toString()});  // comments and blank lines stay
        }
    }
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (qsizetype i = 1; i < m_sections.size(); ++i)
        if (sameName(m_sections[i].name, name))
            return &m_sections[i];
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    for (const Line& line : s->lines)
        if (!line.key.isEmpty() && sameName(line.key, key))
            return &line;
    return nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Line* line = findLine(section, key);
    return line ? line->value : def;
}

bool IniFile::parseInteger(const QString& text, int* value)
{
    const QString t = text.trimmed();
    bool ok = false;
    int v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toInt(&ok, 16);
    else if (t.startsWith(QLatin1String("-$")))
        v = -t.mid(2).toInt(&ok, 16);
    else
        v = t.toInt(&ok, 10);
    if (ok && value)
        *value = v;
    return ok;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const Line* line = findLine(section, key);
    int value = def;
    if (line && parseInteger(line->value, &value))
        return value;
    return def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // A value is one line: line breaks would split it into something else when read back.
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    Section* s = findSection(section);
    if (!s) {
        // A blank line sets the new section apart from the one before it.
        QList<Line>& previous = m_sections.last().lines;
        if (!previous.isEmpty() && !(previous.last().key.isEmpty() && previous.last().value.trimmed().isEmpty()))
            previous.append(Line{});
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    for (Line& line : s->lines) {
        if (!line.key.isEmpty() && sameName(line.key, key)) {
            if (line.value != clean) {
                line.value = clean;
                m_modified = true;
            }
            return;
        }
    }
    // A new key goes after the section's last non-blank line, before the blank lines that end it.
    qsizetype at = s->lines.size();
    while (at > 0 && s->lines[at - 1].key.isEmpty() && s->lines[at - 1].value.trimmed().isEmpty())
        --at;
    s->lines.insert(at, Line{key, clean});
    m_modified = true;
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return findLine(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (qsizetype i = 1; i < m_sections.size(); ++i)
        names.append(m_sections[i].name);
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    for (const auto& [key, value] : sectionValues(section))
        names.append(key);
    return names;
}

QList<QPair<QString, QString>> IniFile::sectionValues(const QString& section) const
{
    QList<QPair<QString, QString>> values;
    if (const Section* s = findSection(section)) {
        for (const Line& line : s->lines) {
            if (line.key.isEmpty())
                continue;
            bool seen = false;  // the first of equal keys wins
            for (const auto& pair : values)
                seen = seen || sameName(pair.first, line.key);
            if (!seen)
                values.append({line.key, line.value});
        }
    }
    return values;
}

void IniFile::eraseSection(const QString& section)
{
    for (qsizetype i = m_sections.size() - 1; i >= 1; --i) {
        if (sameName(m_sections[i].name, section)) {
            m_sections.removeAt(i);
            m_modified = true;
        }
    }
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s)
        return;
    const auto removed = s->lines.removeIf([&](const Line& l) { return !l.key.isEmpty() && sameName(l.key, key); });
    m_modified = m_modified || removed > 0;
}

bool IniFile::save(QString* error)
{
    if (!m_modified)
        return true;
    if (!m_readError.isEmpty()) {
        // What was read is not what the file holds: writing it would replace the file's values
        // (a database connection, say) with the few written since.
        const QString message =
            QStringLiteral("Cannot write %1: it could not be read (%2), and writing it would lose what it holds").arg(m_path, m_readError);
        WriteLog(message);
        if (error)
            *error = message;
        return false;
    }
    QString text;
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        const Section& s = m_sections[i];
        if (i > 0)
            text += u'[' + s.name + QStringLiteral("]\n");
        for (const Line& line : s.lines)
            text += (line.key.isEmpty() ? line.value : line.key + u'=' + line.value) + u'\n';
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && m_ownerOnly)
        ok = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ok = ok && SaveWhole(file, text.toUtf8());
    if (!ok) {
        const QString message = QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString());
        WriteLog(message);
        if (error)
            *error = message;
        file.cancelWriting();
        return false;
    }
    m_modified = false;
    return true;
}

int IniReadInteger(const QString& file, const QString& section, const QString& key, int def)
{
    return IniFile(file).readInteger(section, key, def);
}

QString IniReadString(const QString& file, const QString& section, const QString& key, const QString& def)
{
    return IniFile(file).readString(section, key, def);
}

bool IniReadBool(const QString& file, const QString& section, const QString& key, bool def)
{
    return IniFile(file).readBool(section, key, def);
}

bool IniWriteStringIfChanged(const QString& file, const QString& section, const QString& key, const QString& value)
{
    IniFile ini(file);
    if (ini.valueExists(section, key) && ini.readString(section, key, QString()) == value)
        return true;
    ini.writeString(section, key, value);
    return ini.save();
}

bool IniWriteIntegerIfChanged(const QString& file, const QString& section, const QString& key, int value)
{
    IniFile ini(file);
    int stored = 0;
    if (ini.valueExists(section, key) && IniFile::parseInteger(ini.readString(section, key, QString()), &stored)
        && stored == value)
        return true;
    ini.writeInteger(section, key, value);
    return ini.save();
}

bool IniWriteBoolIfChanged(const QString& file, const QString& section, const QString& key, bool flag)
{
    return IniWriteIntegerIfChanged(file, section, key, flag ? 1 : 0);
}
