// The player record's fields, setter rules, topics and subjects.
#include "data/player/User.h"

#include <atomic>

#include "data/CoreServices.h"
#include "data/GameState.h"

namespace Data {

// self_ is a small shared cell holding the record's address. Hooks keep only a weak reference to
// it, so they neither keep the record alive nor hold a bare pointer to it.
User::User() : self_(std::make_shared<User*>(this)) {}

User::~User() {
    // Hooks of collections that outlive the record find nothing any more.
    *self_ = nullptr;
}

// ---- Publication -----------------------------------------------------------

bool User::isObservable() const {
    // Both conditions are needed: a record without subjects has nobody to tell, and during a
    // takeover the own record changes field by field and must stay silent.
    return !Tarvel::GameState::isLoad && observeProperty_ != nullptr;
}

void User::publish(Target topic) {
    // Followers is a topic that is never sent, whoever asks for it.
    if (topic == Target::Followers) return;
    if (!isObservable()) return;
    observeProperty_->OnNext(topic);
}

void User::publishBehavior(const ::Data::Payload& payload) {
    // Unlike publish, this and publishChallenge check only that the subject exists, not isLoad; a
    // caller that must stay silent during a takeover has to test isObservable first, as
    // SetTutorialCode does.
    if (observeBehavior_) observeBehavior_->OnNext(payload);
}

void User::publishChallenge(const ::Data::Goal& goal) {
    if (observeChallenge_) observeChallenge_->OnNext(goal);
}

// Turns a plain record into an observable one; until this runs, the publish functions do nothing.
// Calling it again puts new subjects in place, and subscribers of the former ones do not move
// over.
void User::createSubjects() {
    observeProperty_ = std::make_shared<platform::rx::Subject<Target>>();
    observeException_ = std::make_shared<platform::rx::Subject<std::exception_ptr>>();
    observeHero_ = std::make_shared<platform::rx::Subject<::Data::Love>>();
    observeChallenge_ = std::make_shared<platform::rx::Subject<::Data::Goal>>();
    observeBehavior_ = std::make_shared<platform::rx::Subject<::Data::Payload>>();
}

// Works on a record that never got subjects. The pointers stay set afterwards, so isObservable
// does not become false through this call.
void User::Dispose() {
    if (observeProperty_) observeProperty_->Dispose();
    if (observeException_) observeException_->Dispose();
    if (observeHero_) observeHero_->Dispose();
    if (observeChallenge_) observeChallenge_->Dispose();
    if (observeBehavior_) observeBehavior_->Dispose();
}

// Makes the callback that reports a change under the given topic. It goes through publish, so
// isLoad and the subject are checked when the hook fires, not when it is made.
std::function<void()> User::hookFor(Target topic) const {
    std::weak_ptr<User*> self = self_;
    return [self, topic] {
        const auto anchor = self.lock();
        // Two checks: the lock fails once the cell is gone, and the inner pointer is null when the
        // cell is still held but the record has been destroyed.
        if (anchor && *anchor) (*anchor)->publish(topic);
    };
}

// ---- Value-rule setters ----------------------------------------------------

void User::SetName(const Tarvel::String& v) {
    setProperty(name_, v, Target::Name);
}
void User::SetNickName(const Tarvel::String& v) {
    setProperty(nickName_, v, Target::NickName);
}
void User::SetMessage(const Tarvel::String& v) {
    setProperty(message_, v, Target::Message);
}

void User::SetMaxSilo(std::int64_t v) {
    // The badge advances by one step per enlargement, whatever its size, and only when setProperty
    // returns true.
    if (setProperty(maxSilo_, v, Target::MaxSilo)) BadgeUpdate("spread_silo", 1);
}

void User::SetMaxWarehouse(std::int64_t v) {
    if (setProperty(maxWarehouse_, v, Target::MaxWarehouse)) BadgeUpdate("spread_warehouse", 1);
}

void User::SetMainChapterId(std::int64_t v) {
    setProperty(mainChapterId_, v, Target::MainChapterId);
}

void User::SetTutorialCode(::Data::TutorialCode v) {
    setProperty(tutorialCode_, v, Target::TutorialCode);
    // The result of setProperty is not consulted, so setting the same code again still sends a
    // behaviour payload; only a record that is not observable sends none. The payload carries the
    // code as its number.
    if (!isObservable()) return;
    ::Data::Payload payload;
    payload.action = "TutorialCode";
    payload.volume = static_cast<std::int32_t>(v);
    publishBehavior(payload);
}

void User::SetLv(const ::Data::Level& v) {
    setProperty(lv_, v, Target::Lv);
}

void User::SetNextLv(const std::optional<::Data::Level>& v) {
    setProperty(nextLv_, v, Target::NextLv);
}

void User::SetCoin(const ::Data::Property& v) {
    setProperty(coin_, v, Target::Coin);
    // Runs after the store because it passes the resulting balance, not the amount gained: going
    // from 100 to 150 reports 150. It runs on every call, whatever setProperty returns.
    badgeUpdate("get_coin", coin_.Value());
}

void User::SetGem(const ::Data::Property& v) {
    setProperty(gem_, v, Target::Gem);
}

void User::SetTickets(Tarvel::Array<::Data::Property> v) {
    setProperty(tickets_, v, Target::Ticket);
}

void User::SetTargetHeroCode(const Tarvel::String& v) {
    setProperty(targetHeroCode_, v, Target::TargetHeroCode);
}

void User::SetAvatar(const ::Data::Avatar& v) {
    setProperty(avatar_, v, Target::Avatar);
}

// Voice, effects and music share the Audio topic, so a subscriber must read the fields to learn
// which one changed.
void User::SetVoice(const ::Data::Audio& v) {
    setProperty(voice_, v, Target::Audio);
}

void User::SetSe(const ::Data::Audio& v) {
    // Only the own record drives the global volume; decoded records of other
    // players (and the server's copy before it is taken over) never do.
    if (observeProperty_) Tarvel::CoreServices::EffectVolumeChanged(v.Volume);
    setProperty(se_, v, Target::Audio);
}

void User::SetBgm(const ::Data::Audio& v) {
    setProperty(bgm_, v, Target::Audio);
}

// ---- Collection-rule setters ---------------------------------------------

void User::SetBadges(std::shared_ptr<BadgeList> v) {
    // The collection setters of this group go through setPropertySelectable instead of
    // setProperty, each with the topic that belongs to its field.
    setPropertySelectable(badges_, std::move(v), Target::Badges);
}
void User::SetItem(std::shared_ptr<ItemDictionary> v) {
    setPropertySelectable(item_, std::move(v), Target::Item);
}
void User::SetOption(std::shared_ptr<OptionDictionary> v) {
    setPropertySelectable(option_, std::move(v), Target::Option);
}
void User::SetEvents(std::shared_ptr<EventDictionary> v) {
    setPropertySelectable(events_, std::move(v), Target::Event);
}
void User::SetReader(std::shared_ptr<ReaderDictionary> v) {
    setPropertySelectable(reader_, std::move(v), Target::Reader);
}
void User::SetPresent(std::shared_ptr<PresentList> v) {
    setPropertySelectable(present_, std::move(v), Target::Present);
}
void User::SetWagon(std::shared_ptr<WagonList> v) {
    setPropertySelectable(wagon_, std::move(v), Target::Wagon);
}
void User::SetMapping(std::shared_ptr<MappingList> v) {
    setPropertySelectable(mapping_, std::move(v), Target::Mapping);
}
void User::SetCharacters(std::shared_ptr<CharacterDictionary> v) {
    setPropertySelectable(characters_, std::move(v), Target::Characters);
}
void User::SetFollows(std::shared_ptr<FriendList> v) {
    setPropertySelectable(follows_, std::move(v), Target::Follows);
}

// ---- Wallet accessors ------------------------------------------------------

::Data::Property User::ticketAt(std::size_t i) const {
    // An absent array or a position past its end reads as a default Property; reading never
    // enlarges the array.
    if (tickets_ && i < tickets_->size()) return (*tickets_)[i];
    return ::Data::Property{};
}

void User::setTicketAt(std::size_t i, const ::Data::Property& v) {
    // Guarantees four entries before the write, so i must be below 4, or below the size of a
    // longer array. With two entries and i = 3, a new array keeps entries 0 and 1, leaves 2 at its
    // default and takes v at 3.
    if (!tickets_ || tickets_->size() < 4) {
        auto full = Tarvel::MakeArray<::Data::Property>(std::vector<::Data::Property>(4));
        if (tickets_)
            for (std::size_t k = 0; k < tickets_->size(); ++k) (*full)[k] = (*tickets_)[k];
        tickets_ = std::move(full);
    }
    (*tickets_)[i] = v;
    // The element is written directly, without setProperty, so the topic has to be published here;
    // that happens even when the new value equals the old one.
    publish(Target::Ticket);
}

// ---- Topic names -----------------------------------------------------------

std::string ToString(User::Target topic) {
    using T = User::Target;
    // There is no default case, which lets the compiler warn when a new topic has no name here.
    switch (topic) {
        case T::Name:
            return "Name";
        case T::NickName:
            return "NickName";
        case T::Message:
            return "Message";
        case T::MaxSilo:
            return "MaxSilo";
        case T::MaxWarehouse:
            return "MaxWarehouse";
        case T::MainChapterId:
            return "MainChapterId";
        case T::TutorialCode:
            return "TutorialCode";
        case T::Item:
            return "Item";
        case T::Avatar:
            return "Avatar";
        case T::Option:
            return "Option";
        case T::Wagon:
            return "Wagon";
        case T::Mapping:
            return "Mapping";
        case T::Characters:
            return "Characters";
        case T::Follows:
            return "Follows";
        case T::Followers:
            return "Followers";
        case T::Lv:
            return "Lv";
        case T::NextLv:
            return "NextLv";
        case T::Coin:
            return "Coin";
        case T::Gem:
            return "Gem";
        case T::Ticket:
            return "Ticket";
        case T::Exp:
            return "Exp";
        case T::Badges:
            return "Badges";
        case T::Reader:
            return "Reader";
        case T::Present:
            return "Present";
        case T::TargetHeroCode:
            return "TargetHeroCode";
        case T::Audio:
            return "Audio";
        case T::Event:
            return "Event";
    }
    // Reached only by a value outside the cases above, which is shown as its decimal number.
    return std::to_string(static_cast<std::int32_t>(topic));
}

}  // namespace Data
