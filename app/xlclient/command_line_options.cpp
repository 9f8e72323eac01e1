#include "app/xlclient/command_line_options.h"

#include "app/settings/settings.h"

namespace kapp {

ReadOnlyOptionStore::ReadOnlyOptionStore(std::shared_ptr<OptionStore> stored) : stored_(std::move(stored))
{
    if (!stored_)
        stored_ = std::make_shared<IniOptionStore>();
}

std::string ReadOnlyOptionStore::read(const std::string& key, const std::string& fallback)
{
    return stored_->read(key, fallback);
}

std::shared_ptr<Settings> commandLineSettings(std::shared_ptr<OptionStore> stored)
{
    auto settings = std::make_shared<Settings>(std::make_shared<ReadOnlyOptionStore>(std::move(stored)));
    // Assignments stay in memory: only StoreAllSettings writes, and its writes are dropped.
    settings->setDrillDepth(0);
    settings->setMaxItemsOption(klvIgnoreMaxItems);
    settings->setOpenLinkedFiles(klvOpenLinkedFilesAlways);
    settings->setMakeWorkingCopy(false);
    // The question before row and column labels are switched off would be answered yes.
    settings->setWarnRowColumnLabels(false);
    return settings;
}

}  // namespace kapp
