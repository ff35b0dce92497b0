// Stand-in for the phone framework's INI reader: a value by group and key, or the
// caller's default when the file, group or key is absent. Read only.
#ifndef TOVEL_PLATFORM_ZCONFIG_H
#define TOVEL_PLATFORM_ZCONFIG_H

#include <QString>
#include <memory>

class INIReader;

class ZConfig
{
public:
    // `create` is the framework's flag to create a missing file; nothing is ever
    // written here, so a missing file simply reads as empty; so does anything but a
    // regular file (a FIFO would block the reader), with a warning.
    explicit ZConfig(const QString &fileName, bool create = true);
    ~ZConfig();

    QString readEntry(const QString &group, const QString &key,
                      const QString &defaultValue = QString()) const;
    int readNumEntry(const QString &group, const QString &key, int defaultValue = 0) const;
    bool hasEntry(const QString &group, const QString &key) const;

private:
    std::unique_ptr<INIReader> m_reader;
};

#endif
