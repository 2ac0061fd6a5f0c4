#pragma once
// The player record: the whole state of one player.
//
// The own record (made by Load) owns five subjects and announces every observed
// change of a property or collection as one change topic (Target) on
// ObserveProperty. Records decoded from bytes (server replies, friend snapshots)
// have no subjects and announce nothing.
//
// Setter rules:
//  - plain: stores, never compares or publishes;
//  - value: compares with the stored value, stores and publishes the topic when
//    it differs;
//  - collection: stores another collection object and installs its change hook,
//    which publishes the topic for this record on every reported change.
// A topic is published only while the record is observable: it has
// ObserveProperty and the game-state manager is not taking a server copy over.
//
// Everything here belongs to the main thread; only the experience rule and Save
// take the record's own (re-entrant) lock.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/Handles.h"
#include "data/MapData.h"
#include "data/player/EventPresentParameter.h"
#include "data/player/MissionResult.h"
#include "data/player/PresentResult.h"
#include "data/records/Event.h"
#include "data/records/Item.h"
#include "data/records/PlayerParts.h"
#include "data/records/PlayerState.h"
#include "data/records/Property.h"
#include "data/records/Quest.h"
#include "data/records/ServerPayload.h"
#include "data/records/Store.h"
#include "data/records/Story.h"
#include "data/records/UserItem.h"
#include "foundation/CoreEx.h"
#include "foundation/Exceptions.h"
#include "foundation/Selectable.h"
#include "foundation/Types.h"
#include "platform/codec/MsgPack.h"
#include "platform/rx/Subject.h"

namespace Data {

class User {
  public:
    // The change topics published on ObserveProperty.
    enum class Target : std::int32_t {
        Name = 0,
        NickName = 1,
        Message = 2,
        MaxSilo = 3,
        MaxWarehouse = 4,
        MainChapterId = 5,
        TutorialCode = 6,
        Item = 7,
        Avatar = 8,
        Option = 9,
        Wagon = 10,
        Mapping = 11,
        Characters = 12,
        Follows = 13,
        Followers = 14,
        Lv = 15,
        NextLv = 16,
        Coin = 17,
        Gem = 18,
        Ticket = 19,
        Exp = 20,
        Badges = 21,
        Reader = 22,
        Present = 23,
        TargetHeroCode = 24,
        Audio = 25,
        Event = 26,
    };

    using BadgeList = Tarvel::SelectableList<::Data::Badge>;
    using ItemDictionary = Tarvel::SelectableDictionary<Tarvel::String, ::Data::UserItem>;
    using OptionDictionary = Tarvel::SelectableDictionary<Tarvel::String, ::Data::Option>;
    using EventDictionary = Tarvel::SelectableDictionary<Tarvel::String, ::Data::UserEvent>;
    using ReaderDictionary = Tarvel::SelectableDictionary<std::int64_t, ::Data::Reader>;
    using PresentList = Tarvel::SelectableList<::Data::Present>;
    using WagonList = Tarvel::SelectableList<::Data::Wagon>;
    using MappingList = Tarvel::SelectableList<::Data::UserItem>;
    using CharacterDictionary = Tarvel::SelectableDictionary<Tarvel::String, ::Data::UserHero>;
    using FriendList = Tarvel::SelectableList<::Data::Friend>;

    template <class T>
    using SubjectPtr = std::shared_ptr<platform::rx::Subject<T>>;

    // The level-bar value reported inside the top level.
    static constexpr std::int64_t kTopLevelExp = 298906;

    // Only the lock exists: no subjects and no collections.
    User();
    ~User();
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // ---- Subjects (plain) -------------------------------------------------
    const SubjectPtr<Target>& ObserveProperty() const { return observeProperty_; }
    void SetObserveProperty(SubjectPtr<Target> v) { observeProperty_ = std::move(v); }
    const SubjectPtr<::Data::Love>& ObserveHero() const { return observeHero_; }
    void SetObserveHero(SubjectPtr<::Data::Love> v) { observeHero_ = std::move(v); }
    const SubjectPtr<::Data::Goal>& ObserveChallenge() const { return observeChallenge_; }
    void SetObserveChallenge(SubjectPtr<::Data::Goal> v) { observeChallenge_ = std::move(v); }
    const SubjectPtr<::Data::Payload>& ObserveBehavior() const { return observeBehavior_; }
    void SetObserveBehavior(SubjectPtr<::Data::Payload> v) { observeBehavior_ = std::move(v); }
    // Recoverable failures of game operations, for the current screen to show.
    const SubjectPtr<std::exception_ptr>& ObserveException() const { return observeException_; }
    void SetObserveException(SubjectPtr<std::exception_ptr> v) { observeException_ = std::move(v); }

    // ---- Serialised properties, in key order --------------------------------
    std::int64_t Id() const { return id_; }
    void SetId(std::int64_t v) { id_ = v; }
    const Tarvel::String& UUID() const { return uuid_; }
    void SetUUID(Tarvel::String v) { uuid_ = std::move(v); }
    const Tarvel::String& Name() const { return name_; }
    void SetName(const Tarvel::String& v);
    const Tarvel::String& NickName() const { return nickName_; }
    void SetNickName(const Tarvel::String& v);
    const Tarvel::String& Message() const { return message_; }
    void SetMessage(const Tarvel::String& v);
    const Tarvel::String& Birthday() const { return birthday_; }
    void SetBirthday(Tarvel::String v) { birthday_ = std::move(v); }
    std::int16_t Incentive() const { return incentive_; }
    void SetIncentive(std::int16_t v) { incentive_ = v; }
    std::int64_t MaxSilo() const { return maxSilo_; }
    // Value rule; a change also advances the challenges "spread_silo" by 1.
    void SetMaxSilo(std::int64_t v);
    std::int64_t MaxWarehouse() const { return maxWarehouse_; }
    // Value rule; a change also advances the challenges "spread_warehouse" by 1.
    void SetMaxWarehouse(std::int64_t v);
    std::int64_t MainChapterId() const { return mainChapterId_; }
    void SetMainChapterId(std::int64_t v);
    ::Data::TutorialCode TutorialCode() const { return tutorialCode_; }
    // Value rule; then, while observable, a "TutorialCode" behaviour record
    // (also for an unchanged code).
    void SetTutorialCode(::Data::TutorialCode v);
    ::Data::Level Lv() const { return lv_; }
    void SetLv(const ::Data::Level& v);
    std::optional<::Data::Level> NextLv() const { return nextLv_; }
    void SetNextLv(const std::optional<::Data::Level>& v);
    ::Data::Property Coin() const { return coin_; }
    // Value rule; then the challenges "get_coin" are raised to the coin total.
    void SetCoin(const ::Data::Property& v);
    ::Data::Property Gem() const { return gem_; }
    void SetGem(const ::Data::Property& v);
    // Tickets A, B, C, D by position; compared by identity.
    const Tarvel::Array<::Data::Property>& Tickets() const { return tickets_; }
    void SetTickets(Tarvel::Array<::Data::Property> v);
    const Tarvel::String& TargetHeroCode() const { return targetHeroCode_; }
    void SetTargetHeroCode(const Tarvel::String& v);
    std::int64_t Exp() const { return exp_; }
    // The experience rule: nothing at the top level; otherwise, under the lock,
    // the value rule and every level now reached (see UserLevel.cpp).
    void SetExp(std::int64_t v);
    const std::shared_ptr<BadgeList>& Badges() const { return badges_; }
    void SetBadges(std::shared_ptr<BadgeList> v);
    ::Data::Avatar Avatar() const { return avatar_; }
    void SetAvatar(const ::Data::Avatar& v);
    const std::shared_ptr<ItemDictionary>& Item() const { return item_; }
    void SetItem(std::shared_ptr<ItemDictionary> v);
    const std::shared_ptr<OptionDictionary>& Option() const { return option_; }
    void SetOption(std::shared_ptr<OptionDictionary> v);
    const std::shared_ptr<EventDictionary>& Events() const { return events_; }
    void SetEvents(std::shared_ptr<EventDictionary> v);
    const std::shared_ptr<ReaderDictionary>& Reader() const { return reader_; }
    void SetReader(std::shared_ptr<ReaderDictionary> v);
    const std::shared_ptr<PresentList>& Present() const { return present_; }
    void SetPresent(std::shared_ptr<PresentList> v);
    const std::shared_ptr<WagonList>& Wagon() const { return wagon_; }
    void SetWagon(std::shared_ptr<WagonList> v);
    const std::shared_ptr<MappingList>& Mapping() const { return mapping_; }
    void SetMapping(std::shared_ptr<MappingList> v);
    const std::shared_ptr<CharacterDictionary>& Characters() const { return characters_; }
    void SetCharacters(std::shared_ptr<CharacterDictionary> v);
    const std::shared_ptr<FriendList>& Follows() const { return follows_; }
    void SetFollows(std::shared_ptr<FriendList> v);
    // Plain: the followers list gets no hook and is never announced.
    const std::shared_ptr<FriendList>& Followers() const { return followers_; }
    void SetFollowers(std::shared_ptr<FriendList> v) { followers_ = std::move(v); }
    const Tarvel::String& ExtendCode() const { return extendCode_; }
    void SetExtendCode(Tarvel::String v) { extendCode_ = std::move(v); }
    std::int64_t Like() const { return like_; }
    void SetLike(std::int64_t v) { like_ = v; }
    std::int64_t ExecLike() const { return execLike_; }
    void SetExecLike(std::int64_t v) { execLike_ = v; }
    ::Data::Audio Voice() const { return voice_; }
    void SetVoice(const ::Data::Audio& v);
    ::Data::Audio Se() const { return se_; }
    // The own record also sets the global sound-effect volume first.
    void SetSe(const ::Data::Audio& v);
    ::Data::Audio Bgm() const { return bgm_; }
    void SetBgm(const ::Data::Audio& v);
    bool IsBot() const { return isBot_; }
    void SetIsBot(bool v) { isBot_ = v; }
    std::int64_t LastLoginTime() const { return lastLoginTime_; }
    void SetLastLoginTime(std::int64_t v) { lastLoginTime_ = v; }
    const Tarvel::String& Platform() const { return platform_; }
    void SetPlatform(Tarvel::String v) { platform_ = std::move(v); }
    const Tarvel::String& Language() const { return language_; }
    void SetLanguage(Tarvel::String v) { language_ = std::move(v); }

    // ---- Not serialised (plain) ------------------------------------------
    std::optional<std::int64_t> SelectedChapterId() const { return selectedChapterId_; }
    void SetSelectedChapterId(std::optional<std::int64_t> v) { selectedChapterId_ = v; }
    std::int64_t WarehouseCount() const { return warehouseCount_; }
    void SetWarehouseCount(std::int64_t v) { warehouseCount_ = v; }
    std::int64_t SiloCount() const { return siloCount_; }
    void SetSiloCount(std::int64_t v) { siloCount_ = v; }

    // ---- Wallet accessors -------------------------------------------------
    // Element 0..3 of Tickets; a zero amount when the record holds no such
    // element.
    ::Data::Property TicketA() const { return ticketAt(0); }
    ::Data::Property TicketB() const { return ticketAt(1); }
    ::Data::Property TicketC() const { return ticketAt(2); }
    ::Data::Property TicketD() const { return ticketAt(3); }
    // Stores into that element without comparing, then publishes Ticket. A
    // missing or short array is first replaced by a four-element one that keeps
    // the amounts it had.
    void SetTicketA(const ::Data::Property& v) { setTicketAt(0, v); }
    void SetTicketB(const ::Data::Property& v) { setTicketAt(1, v); }
    void SetTicketC(const ::Data::Property& v) { setTicketAt(2, v); }
    void SetTicketD(const ::Data::Property& v) { setTicketAt(3, v); }

    // ---- Player file, request body, snapshots, server copies -----------------
    // The own record: read back from the player file, or a fresh record when
    // there is none. A file that cannot be opened or read is an IOException and
    // stays as it is. A file read whole that does not decode is renamed aside
    // ("user.bin.bad-{ticks}", never deleted), logged, and a fresh record
    // follows that names the kept file (KeptPlayerFile). Stale temporaries of
    // interrupted saves are removed first. The record has its five subjects.
    static std::shared_ptr<User> Load();
    // Where Load kept an undecodable player file before starting this fresh
    // record, so that the player can be told once; empty otherwise.
    const std::string& KeptPlayerFile() const { return keptPlayerFile_; }
    // Writes the player file atomically under the record's lock. Errors reach
    // the caller; the previous file then stays intact.
    void Save();
    // "{private files folder}/user.bin".
    static std::string UserPath();
    // The whole record as plain MessagePack.
    platform::codec::Bytes SizedByteArray() const;
    // The same into `out`, replacing its content and keeping its capacity (a
    // buffer used again takes no fresh pages).
    void SizedByteArrayInto(platform::codec::Bytes& out) const;
    // The friend snapshot of this record: Base64 of the plain encoding of a
    // reduced record.
    std::string Serialize() const;
    // Decodes a record (an LZ4 container or plain MessagePack); none for nil.
    // Decoding stores the values only: no rule with side effects runs.
    static std::shared_ptr<User> Deserialize(platform::codec::ByteView buf, bool lz4);
    // Decodes another player's record (search results, likes, friend snapshots,
    // a visited farm): as Deserialize without LZ4, then UUID and ExtendCode are
    // cleared.
    static std::shared_ptr<User> DeserializeOther(platform::codec::ByteView buf);
    // Takes the server's record over into this record, field by field.
    void Copy(const User& u);
    // Recounts SiloCount and WarehouseCount from the inventory.
    void Relation();
    // Ends the five subjects.
    void Dispose();

    // ---- Level and experience -----------------------------------------------
    std::int64_t NowExp() const;
    std::int64_t NextExp() const;
    float ExpBar() const;

    // ---- Settings, gates and derived views ---------------------------------
    bool IsStorySkip() const;
    bool IsMapActive() const;
    std::int64_t ManifestId() const;
    bool PayOption() const;
    bool NotificationField() const;
    bool NotificationTree() const;
    bool NotificationBarn() const;
    bool NotificationIncubator() const;
    bool NotificationBuiller() const;
    bool NotificationMission() const;
    float GridOption() const;
    std::string UserAgent() const;
    std::int64_t ReadingChapterId() const;
    std::optional<::Data::UserHero> TargetHero() const;
    Tarvel::DateTime LastLoginAt() const;
    Tarvel::TimeSpan LoginTimer() const;
    std::optional<::Data::UserEvent> Event() const;
    bool IsMailbox() const;
    void SetIsMailbox(bool v);

    // ---- Behaviour records --------------------------------------------------
    // Publishes {action, no code, volume, amounts 0} whenever the subject exists.
    void Behavior(const Tarvel::String& action, std::int32_t volume);

    // ---- Inventory and storage ----------------------------------------------
    // A forced gain (no capacity check).
    ::Data::PresentResult ExecuteItemGet(const Tarvel::String& code, std::int32_t count);
    void CheckItemUse(const Tarvel::String& code, std::int32_t count, bool lastItemException);
    void ExecuteItemUse(const Tarvel::String& code, std::int32_t count, bool lastItemException);
    std::optional<::Data::UserItem> GetUserItem(const Tarvel::String& code) const;
    std::int64_t GetItemCount(const Tarvel::String& code) const;
    std::int64_t GetItemLimit(const Tarvel::String& code) const;
    std::vector<::Data::UserItem> SiloItem() const;
    std::vector<::Data::UserItem> WarehouseItem() const;
    float SiloProgress() const;
    float WarehouseProgress() const;

    // ---- Buying and exchange -----------------------------------------------
    // Buys the missing items of err with crystals.
    bool ExecuteExchange(const Tarvel::NotItemException& err);
    // Exchanges crystals for a store product of coins or tickets.
    bool ExecuteExchange(const ::Data::Store& store);

    // ---- Challenges ---------------------------------------------------------
    void BadgeUpdate(const Tarvel::String& key, std::int32_t c);
    void ExecuteBadgeReward(const ::Data::Badge& b);

    // ---- Wish-board quests --------------------------------------------------
    std::vector<::Data::Quest> questDistinct(const Tarvel::Array<::Data::UserCrafting>& craftings,
                                             std::int32_t key);
    std::vector<::Data::UserCrafting> NewQuest(const Tarvel::Array<::Data::UserCrafting>& craftings,
                                               std::int32_t cnt);
    void DeliveryQuest(std::int32_t index, std::int32_t key, bool isDo);
    void CancelQuest(std::int32_t index, std::int32_t key);
    bool ExecuteRenewQuest(std::int32_t index, std::int32_t key);

    // Makes a record for the decoder: the same as the constructor.
    static std::shared_ptr<User> CreateForDecode() { return std::make_shared<User>(); }

    // ---- Farm: production, storage, wagons, wardrobe, quests, missions ----
    // Production slots of placed object `index`. The slot list is shared with
    // the stored entry, so every operation that changes it publishes Mapping
    // itself. Index -1 does nothing (-1 or none).
    // Queues a recipe; a booking starts after the last slot ends. The new slot's
    // position.
    std::int32_t AddCrafting(std::int32_t index, const ::Data::Crafting& crafting, bool isBooking);
    // Adds an empty slot (an animal waiting to be fed).
    std::optional<::Data::UserCrafting> AddCrafting(std::int32_t index);
    // Refills slot `key` with a recipe from now.
    std::optional<::Data::UserCrafting> UpdateCrafting(std::int32_t index, std::int32_t key,
                                                       const ::Data::Crafting& crafting);
    // Takes the units of every material line (lines of one code together).
    // Every line is checked first: NotItemException lists every shortfall,
    // LastItemException (with the check on) every last-unit line, and then
    // nothing is taken.
    void ExecuteItemUse(const Tarvel::Array<::Data::Material>& materials, bool lastItemException);
    // A finished building is opened: its item's experience.
    void OpenShop(std::int32_t index);
    // Field or tree: every slot from the last, until one does not fit.
    std::vector<::Data::HarvestResult> Harvest(std::int32_t index);
    // Animal: slot `key` is emptied for the next feeding.
    std::optional<::Data::HarvestResult> Harvest(std::int32_t index, std::int32_t key);
    // Producer (c 0: the recipe's count) or one-per-farm producer (c 1).
    std::optional<::Data::HarvestResult> Harvest(std::int32_t index,
                                                 const ::Data::UserCrafting& crafting,
                                                 std::int32_t c);
    // Owner only: removes every slot, or the first slot equal to `crafting`.
    void CraftingClear(std::int32_t index);
    void CraftingRemove(std::int32_t index, const ::Data::UserCrafting& crafting);

    // Finishing now for crystals. Too few crystals publish NotGemException and
    // give none; nothing changes then.
    std::optional<::Data::CostResult> ExecuteAbbreviated(std::int32_t index);
    std::optional<::Data::CostResult> ExecuteAbbreviated(std::int32_t index, std::int32_t slot,
                                                         bool isAll, bool isOnly);
    // Starts a one-per-farm producer or the mission board for its coin price
    // (NotCoinException when short).
    void StartUnique(std::int32_t index, std::int32_t state);

    // One expansion step of the silo or warehouse, paid with materials
    // (insteadGem 0 or less) or with that many crystals for the missing ones.
    void ExecuteSilo(std::int64_t insteadGem);
    void ExecuteWarehouse(std::int64_t insteadGem);

    // Loads empty wagon slot `index` (NotStateException for any other state).
    void ExecuteWagon(std::int32_t index, const ::Data::UserItem& item, std::int32_t saleCount,
                      bool lastItemException);
    // Collects a sold slot's proceeds; none when the slot is not sold.
    std::optional<::Data::PresentResult> ExecuteWagonSold(std::int32_t index);

    // The wardrobe item being tried on, and its commit into the worn parts.
    void BeginAvatar(const ::Data::Item& avatar);
    std::optional<::Data::CostResult> CommitAvatar();
    // Unfollows a followed player, else follows within the level's limit.
    bool Follow(const User& user);

    // Pays every handed-in quest of wish board `index` and refills its slots.
    std::vector<::Data::Quest> CompleteQuest(std::int32_t index);
    // Decoration boosts of the placed objects.
    float LoveBonus(const Tarvel::String& code) const;
    std::int32_t LoveDecoCount(const Tarvel::String& code) const;
    float EventBonus(const Tarvel::String& code) const;

    // Mission board.
    ::Data::UserCrafting newMission(double addSeconds);
    void OpenMission(std::int32_t index);
    void ExecuteOffer(std::int32_t index, std::int32_t key, bool lastItemException);
    std::optional<::Data::MissionResult> DeliveryMission(std::int32_t index, double nextSeconds);
    bool ExecuteRenewMission(std::int32_t index);

    // ---- Events, gacha, presents ----
    // Joins the first active event not joined yet (level 14 or more); the
    // event's opening chapter is unlocked for every active event on the way.
    // True when an event was joined: one per call.
    bool ExecuteEvent();
    // Unlocks the current event's story chapters its points have reached; the
    // chapter ids newly unlocked, in story order.
    std::vector<std::int64_t> ExecuteEventStory();
    // Grants the current event's reward tiers above KeepPoint up to Point and
    // moves its KeepPoint to the last tier granted; the notice texts, or none
    // when no tier was granted.
    std::optional<Tarvel::UI::EventPresentDialogParameter> ExecuteEventBonus();
    // Buys an after-story chapter for love.Gem crystals once every love story
    // of the character is unlocked. Refusals are published on ObserveException
    // (argument error, DuplicateException, NotAfterStoryException,
    // NotGemException) and give false.
    bool ExecuteAfterStoryBuy(const ::Data::Love& love);
    // Applies a gacha answer: the server's crystal balance, then the draws of a
    // story or deco request.
    void ExecuteGacha(const ::Data::GachaResult& result, ::Data::GachaCategory category);
    // Takes present `index` out of the mailbox; none when it is taken already or
    // there is no such present (nothing changes then).
    std::optional<::Data::PresentResult> ExecutePresentGet(std::int32_t index);

    // ---- Farm: placement ----
    // Places a new object of item whose map object is on obj (already at its
    // place): one unit is taken from stock (stocked kinds without stock are
    // bought first, granted kinds must be in stock and are charged their
    // price), a placed entry is appended (not for an animal), the map object's
    // Index set to it and its footprint appended to field. The result is the
    // cost with the new entry's index; none when nothing was charged.
    std::optional<::Data::CostResult> PutShop(const ::Data::Item& item, Tarvel::SceneHandle obj,
                                              std::vector<Tarvel::Map::MapData>& field);
    // Stores the moved object's position in entry index and appends its
    // footprint there to field (nothing for an animal).
    void PutShopUpdate(std::int32_t index, const ::Data::Item& item, Tarvel::SceneHandle obj,
                       std::vector<Tarvel::Map::MapData>& field);
    // Creates the map object of every placed entry that is not deleted under
    // the area (the map's foreground Area), on the layer "Map", and appends the
    // blocked cells to field.
    void LoadMap(Tarvel::SceneHandle area, std::vector<Tarvel::Map::MapData>& field);
    // The rest change nothing while a friend's farm is displayed.
    // Puts entry index back into the inventory.
    void MovedCraft(std::int32_t index);
    // Clears an obstacle or tree with its tool (other kinds are only removed).
    void RemoveShop(std::int32_t index);
    // Unlocks a locked-land patch with count units of each watering tool.
    void RemoveTuple(std::int32_t index, std::int32_t count);
    // Records a finish time (nothing for index -1).
    void UpdateShop(std::int32_t index, const Tarvel::DateTime& fixTime);
    // Records a state (nothing for index -1 or without placed entries).
    void UpdateShop(std::int32_t index, std::int32_t state);
    // Counts one more cycle (nothing for index -1).
    void ShopOperation(std::int32_t index);

  private:
    friend struct UserFieldAccess;  // the record layout: stores decoded values
    friend struct UserAccess;       // white-box access for the record's own tests

    // ---- Publication ------------------------------------------------------
    bool isObservable() const;
    void publish(Target topic);
    void publishBehavior(const ::Data::Payload& payload);
    void publishChallenge(const ::Data::Goal& goal);
    template <class E>
    void publishException(E&& error) {
        if (observeException_)
            observeException_->OnNext(std::make_exception_ptr(std::forward<E>(error)));
    }
    void createSubjects();

    // The value rule: true when the value differed and was stored.
    template <class T>
    bool setProperty(T& backingStore, const T& value, Target propertyName) {
        if (backingStore == value) return false;
        backingStore = value;
        publish(propertyName);
        return true;
    }
    // The collection rule: true when another collection was stored.
    template <class C>
    bool setPropertySelectable(std::shared_ptr<C>& backingStore, std::shared_ptr<C> value,
                               Target propertyName) {
        if (backingStore == value) return false;
        backingStore = std::move(value);
        if (backingStore) backingStore->Changed = hookFor(propertyName);
        return true;
    }
    // The change action of a collection stored here: publishes the topic for
    // this record while it lives (it does not keep the record alive).
    std::function<void()> hookFor(Target topic) const;

    ::Data::Property ticketAt(std::size_t i) const;
    void setTicketAt(std::size_t i, const ::Data::Property& v);

    // ---- File and encoding (defined with the record layout) -----------------
    platform::codec::Bytes encodeFile() const;
    static platform::codec::Bytes encodePlain(const User& u);

    // ---- Level-up -----------------------------------------------------------
    void levelUp();

    // ---- Inventory --------------------------------------------------------
    bool userItemUpdate(const Tarvel::String& code, std::int32_t count, bool force);
    void itemUse(const std::vector<Tarvel::String>& code, std::int32_t count);
    void watchItemCount(const ::Data::UserItem& item, std::int64_t count);
    std::vector<::Data::UserItem> storageItems(::Data::SaveCategory category) const;

    // ---- Buying -------------------------------------------------------------
    std::optional<::Data::CostResult> execItem(const ::Data::Item& item);
    std::optional<::Data::CostResult> buy(const ::Data::Item& item);

    // ---- Challenges ---------------------------------------------------------
    void badgeUpdate(const Tarvel::String& key);
    void badgeUpdate(const Tarvel::String& key, std::int64_t progress);
    // Steps 2 and 3 of an update: the goal step reached is announced.
    void announceGoal(::Data::Badge& b, const Tarvel::String& key);
    // Stores b at position i; the list compares challenges member-wise, so
    // only a real change is stored and publishes Badges, once.
    void replaceBadge(std::int32_t i, const ::Data::Badge& b);

    // ---- Wish board -------------------------------------------------------
    ::Data::UserItem placedObject(std::int32_t index) const;
    void writeSlot(std::int32_t index, std::int32_t key, const ::Data::UserCrafting& slot);

    bool optionFlag(const char* code) const;

    // Lets collection hooks find the record without owning it.
    std::shared_ptr<User*> self_;

    SubjectPtr<Target> observeProperty_;
    SubjectPtr<::Data::Love> observeHero_;
    SubjectPtr<::Data::Goal> observeChallenge_;
    SubjectPtr<::Data::Payload> observeBehavior_;
    SubjectPtr<std::exception_ptr> observeException_;

    std::int64_t id_ = 0;
    Tarvel::String uuid_;
    Tarvel::String name_;
    Tarvel::String nickName_;
    Tarvel::String message_;
    Tarvel::String birthday_;
    std::int16_t incentive_ = 0;
    std::int64_t maxSilo_ = 0;
    std::int64_t maxWarehouse_ = 0;
    std::int64_t mainChapterId_ = 0;
    ::Data::TutorialCode tutorialCode_ = ::Data::TutorialCode::None;
    ::Data::Level lv_;
    std::optional<::Data::Level> nextLv_;
    ::Data::Property coin_;
    ::Data::Property gem_;
    Tarvel::Array<::Data::Property> tickets_;
    Tarvel::String targetHeroCode_;
    std::int64_t exp_ = 0;
    std::shared_ptr<BadgeList> badges_;
    ::Data::Avatar avatar_;
    std::shared_ptr<ItemDictionary> item_;
    std::shared_ptr<OptionDictionary> option_;
    std::shared_ptr<EventDictionary> events_;
    std::shared_ptr<ReaderDictionary> reader_;
    std::shared_ptr<PresentList> present_;
    std::shared_ptr<WagonList> wagon_;
    std::shared_ptr<MappingList> mapping_;
    std::shared_ptr<CharacterDictionary> characters_;
    std::shared_ptr<FriendList> follows_;
    std::shared_ptr<FriendList> followers_;
    Tarvel::String extendCode_;
    std::int64_t like_ = 0;
    std::int64_t execLike_ = 0;
    ::Data::Audio voice_;
    ::Data::Audio se_;
    ::Data::Audio bgm_;
    bool isBot_ = false;
    std::int64_t lastLoginTime_ = 0;
    Tarvel::String platform_;
    Tarvel::String language_;

    std::optional<std::int64_t> selectedChapterId_;
    std::int64_t warehouseCount_ = 0;
    std::int64_t siloCount_ = 0;
    std::optional<::Data::Item> changeAvatar_;
    // Set by Load on a fresh record that replaces an undecodable player file.
    std::string keptPlayerFile_;

    mutable std::recursive_mutex thisLock;

    // ---- Events, gacha, presents ----
    // The reader list; InvalidOperationException when the record has none.
    ReaderDictionary& readers();
    // Unlocks a chapter: a reader keyed by the chapter's id, unless it has one.
    void addChapterReader(const ::Data::Chapter& chapter);

    // ---- Farm: production, storage, wagons, wardrobe, quests, missions ----
    // The harvest rule. `commit` records the slot change once the product is
    // stored, before the experience step.
    std::optional<::Data::HarvestResult> harvest(const ::Data::UserCrafting& crafting,
                                                 std::int32_t c,
                                                 const std::function<void()>& commit);
    // One harvest whose `change` edits the slots (true when it did): Mapping is
    // published once after a change, also when a later step of the harvest throws.
    std::optional<::Data::HarvestResult> harvestSlot(const ::Data::UserCrafting& crafting,
                                                     std::int32_t c,
                                                     const std::function<bool()>& change);
    const std::optional<::Data::Item>& changeAvatar() const { return changeAvatar_; }
    void expandStorage(::Data::SaveCategory category, std::int64_t insteadGem);
    std::int32_t countFollowsDone() const;
};

// The name of a topic ("Coin", "Mapping"); the decimal value for an unknown one.
std::string ToString(User::Target topic);

}  // namespace Data
