// The player file, server copies and the storage recount.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

#include "data/CoreServices.h"
#include "data/player/User.h"
#include "foundation/Util.h"
#include "platform/base/Clock.h"
#include "platform/base/Errors.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"

namespace Data {

namespace {

namespace fs = std::filesystem;

// Every byte of the file; a file that cannot be opened or read whole is an
// IOException naming the system's reason.
platform::codec::Bytes ReadAll(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw platform::IOException("cannot open " + path + ": " +
                                    std::generic_category().message(errno));
    platform::codec::Bytes bytes;
    std::uint8_t buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::string reason = std::generic_category().message(errno);
            ::close(fd);
            throw platform::IOException("cannot read " + path + ": " + reason);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

// Keeps an undecodable player file under another name, so that a fresh record
// never overwrites what may still be recovered. Returns the new name; a failed
// rename is an IOException (the file stays where it was).
std::string MoveAside(const std::string& path) {
    const std::string aside = path + ".bad-" + std::to_string(Tarvel::DateTime::UtcNow().Ticks());
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec)
        throw platform::IOException("cannot keep the undecodable player file aside: " +
                                    ec.message());
    platform::engine::Log::Warning("undecodable player file kept as " + aside);
    return aside;
}

template <class C>
std::shared_ptr<C> OrEmpty(const std::shared_ptr<C>& c) {
    return c ? c : std::make_shared<C>();
}

}  // namespace

std::string User::UserPath() {
    return Tarvel::Util::PersistentDataPath() + "/user.bin";
}

std::shared_ptr<User> User::Load() {
    const std::string path = UserPath();
    // Temporaries of saves cut short by a killed process.
    platform::engine::Files::RemoveStaleTemporaries(path);

    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw platform::IOException("cannot look up " + path + ": " + ec.message());
    std::string keptAside;
    if (fs::exists(status)) {
        // A file that cannot be read passes its error on and stays untouched:
        // a passing fault must never start a new game.
        const platform::codec::Bytes bytes = ReadAll(path);
        std::shared_ptr<User> loaded;
        try {
            loaded = Deserialize(bytes, true);
            if (!loaded) throw platform::FormatException("the player file holds no record");
        } catch (const std::bad_alloc&) {
            throw;  // no fault of the file
        } catch (const std::exception& e) {
            platform::engine::Log::Error(std::string("cannot decode the player file: ") + e.what());
            keptAside = MoveAside(path);
        }
        if (loaded) {
            loaded->createSubjects();
            // The own record drives the global sound-effect volume.
            Tarvel::CoreServices::EffectVolumeChanged(loaded->se_.Volume);
            return loaded;
        }
    }

    auto fresh = std::make_shared<User>();
    fresh->keptPlayerFile_ = keptAside;
    const auto services = Tarvel::CoreServices::Get();
    fresh->SetPlatform(services->Platform());
    fresh->SetLanguage(services->SystemLanguage());
    fresh->createSubjects();
    fresh->SetBgm(::Data::Audio{0.5f});
    fresh->SetVoice(::Data::Audio{0.5f});
    fresh->SetSe(::Data::Audio{0.5f});
    fresh->SetBadges(std::make_shared<BadgeList>());
    fresh->SetItem(std::make_shared<ItemDictionary>());
    fresh->SetOption(std::make_shared<OptionDictionary>());
    fresh->SetEvents(std::make_shared<EventDictionary>());
    fresh->SetReader(std::make_shared<ReaderDictionary>());
    fresh->SetPresent(std::make_shared<PresentList>());
    fresh->SetWagon(std::make_shared<WagonList>());
    fresh->SetMapping(std::make_shared<MappingList>());
    fresh->SetCharacters(std::make_shared<CharacterDictionary>());
    fresh->SetFollowers(std::make_shared<FriendList>());
    fresh->SetFollows(std::make_shared<FriendList>());
    return fresh;
}

void User::Save() {
    std::lock_guard lock(thisLock);
    const std::string path = UserPath();
    platform::engine::Log::Info("save:" + path);
    // Stamped with the game's clock, which a resumed device (the play
    // driver's virtual clock) goes on from, even after a killed process.
    platform::engine::Files::WriteAtomically(path, encodeFile(),
                                             platform::Clock::Instance().UtcNow());
}

void User::Copy(const User& u) {
    SetId(u.id_);
    SetUUID(u.uuid_);
    SetExtendCode(u.extendCode_);
    SetName(u.name_);
    SetLike(u.like_);
    SetExecLike(u.execLike_);
    SetNickName(u.nickName_);
    SetMessage(u.message_);
    SetBirthday(u.birthday_);
    SetIncentive(u.incentive_);
    SetTargetHeroCode(u.targetHeroCode_);
    SetMaxSilo(u.maxSilo_);
    SetMaxWarehouse(u.maxWarehouse_);
    SetTutorialCode(u.tutorialCode_);
    SetMainChapterId(u.mainChapterId_);
    SetLastLoginTime(u.lastLoginTime_);
    SetLv(u.lv_);
    SetNextLv(u.nextLv_);
    SetExp(u.exp_);
    SetCoin(u.coin_);
    SetGem(u.gem_);
    SetTickets(u.tickets_);
    SetBgm(u.bgm_);
    SetSe(u.se_);
    SetVoice(u.voice_);
    SetAvatar(u.avatar_);
    SetMapping(u.mapping_);
    SetOption(u.option_);
    SetPlatform(u.platform_);
    SetLanguage(u.language_);
    SetReader(OrEmpty(u.reader_));
    SetPresent(OrEmpty(u.present_));
    SetFollows(OrEmpty(u.follows_));
    SetFollowers(OrEmpty(u.followers_));
    SetItem(OrEmpty(u.item_));
    SetBadges(OrEmpty(u.badges_));
    SetCharacters(OrEmpty(u.characters_));
    SetEvents(OrEmpty(u.events_));
    SetWagon(OrEmpty(u.wagon_));
    Relation();
}

void User::Relation() {
    std::int64_t silo = 0;
    for (const auto& entry : SiloItem()) silo += entry.Count;
    std::int64_t warehouse = 0;
    for (const auto& entry : WarehouseItem()) warehouse += entry.Count;
    siloCount_ = silo;
    warehouseCount_ = warehouse;
}

}  // namespace Data
