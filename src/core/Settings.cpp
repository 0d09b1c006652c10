/*
 * Reads and seeds settings in two places: the password values through zk::ProgramSettings, the tip
 * switch and help-file entry through clsReg under HKEY_LOCAL_MACHINE. Nothing is cached, so every
 * read goes back to the store.
 */
#include "core/Settings.h"

#include "platform/Registry.h"
#include "platform/SettingsFile.h"

namespace {
// The first values of the two password settings, written when they are missing.
const QString kFirstAdminPassword = QStringLiteral("tovel");
const QString kFirstKeyWord = QStringLiteral("Gorm");
}  // namespace

namespace CoreSettings {

QString DefaultAdminPassword()
{
    // The fallback is the constant EnsurePasswordSettings writes, so a missing value reads the
    // same before and after that call.
    return zk::ProgramSettings().readString(kDefaultPasswordValue, kFirstAdminPassword);
}

QString PasswordKeyWord()
{
    return zk::ProgramSettings().readString(kKeyWordValue, kFirstKeyWord);
}

void EnsurePasswordSettings()
{
    const zk::Settings program = zk::ProgramSettings();
    if (!program.contains(kDefaultPasswordValue))
        program.writeString(kDefaultPasswordValue, kFirstAdminPassword);
    if (!program.contains(kKeyWordValue))
        program.writeString(kKeyWordValue, kFirstKeyWord);
}

int ReadTipSwitch()
{
    return clsReg().ReadDWord(HKEY_LOCAL_MACHINE, kProductKey, kShowTipsValue, 1);
}

bool WriteTipSwitch(int value)
{
    return clsReg().WriteDWord(HKEY_LOCAL_MACHINE, kProductKey, kShowTipsValue, value);
}

void EnsureTipSwitch()
{
    clsReg reg;
    // The key is tested, not the value: a key without the value stays so, and ReadTipSwitch then
    // answers 1.
    if (!reg.KeyExist(HKEY_LOCAL_MACHINE, kProductKey)) {
        if (reg.CreateKey(HKEY_LOCAL_MACHINE, kProductKey))
            reg.WriteDWord(HKEY_LOCAL_MACHINE, kProductKey, kShowTipsValue, 1);
    }
}

void RegisterHelpFile(const QString& helpFilePath)
{
    clsReg reg;
    if (reg.KeyExist(HKEY_LOCAL_MACHINE, kHelpProbeKey))
        return;
    // Neither key used here is the probe key, so a later call passes the test again and rewrites
    // the path.
    if (reg.CreateKey(HKEY_LOCAL_MACHINE, kHelpParentKey))
        reg.WriteString(HKEY_LOCAL_MACHINE, kHelpKey, QStringLiteral("eKalto.chm"), helpFilePath);
}

}  // namespace CoreSettings
