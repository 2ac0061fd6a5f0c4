// Accounts: registration, login (with what it hands over) and transfer.
#include <openssl/rand.h>

#include <stdexcept>

#include "tools/server/ServerImpl.h"
#include "tools/server/StarterFarm.h"

namespace Tarvel::Server {

namespace {

std::string RandomText(const char* alphabet, std::size_t alphabetSize, std::size_t length) {
    std::vector<unsigned char> raw(length);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1)
        throw std::runtime_error("no random bytes");
    std::string out;
    for (unsigned char b : raw) out.push_back(alphabet[b % alphabetSize]);
    return out;
}

// A random (version 4) UUID: it is the player's credential, so it must not be
// guessable from the time of registration.
std::string NewUuid() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no random bytes");
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(kHex[b[i] >> 4]);
        s.push_back(kHex[b[i] & 15]);
    }
    return s;
}

// Twelve characters of an alphabet without look-alikes (0/O, 1/I): 60 bits.
std::string NewTransferCode() {
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    return RandomText(kAlphabet, 32, 12);
}

}  // namespace

std::string GameServer::Impl::Login(Connection& c, const httplib::Request& req, const Bytes&,
                                    UserPtr sent) {
    if (auto p = OptionalPlayer(c, req)) {
        // The login comes after the client's upload: a draw still pending
        // was never taken into its record (it was stopped before the
        // reply), so its items come now, as presents.
        DeliverPendingDraws(c, p->id);
        FinishTutorial(c, *p);
        SupplyOptions(c, *p);
        MeetCharacters(c, *p);
        GrantLoginBonus(c, *p);
        return Encode(LoginView(c, *p));
    }
    CheckTexts(*sent, false);
    CheckAmounts(*sent);
    if (!WithinQuota("register:" + req.remote_addr, config.registrationsPerHour)) throw OverQuota();

    // A new player: fresh identity, the sent record with the starting farm
    // as its first record.
    Player p;
    p.uuid = NewUuid();
    do {
        p.transferCode = NewTransferCode();
        auto s = c.Prepare("SELECT 1 FROM players WHERE transfer_code = ?1");
        s.Bind(1, p.transferCode);
        if (!s.Step()) break;
    } while (true);
    c.Prepare(
         "INSERT INTO players(uuid, transfer_code, record, ticks, created) "
         "VALUES(?1, ?2, ?3, 0, ?4)")
        .Bind(1, p.uuid)
        .Bind(2, p.transferCode)
        .Bind(3, Bytes{})
        .Bind(4, NowSeconds())
        .Run();
    p.id = c.LastInsertId();
    GiveStarterFarm(*sent, tables, NowSeconds());
    p.record = StoredForm(c, Bytes{}, *sent, p);
    if (p.record.empty()) p.record = sent->SizedByteArray();
    StoreRecord(c, p.id, p.record, 0, *sent);
    AfterStore(c, p.id, *sent);
    return Encode(LoginView(c, p));
}

// The home step of the tutorial ends with a return to the title (code
// 29); the login that follows closes the tutorial, so the client carries
// on as a player who has finished it (the login bonus, the footer's
// screens).
// A stored record without the starting options gets them, so that its
// options dialog has switches.
void GameServer::Impl::SupplyOptions(Connection& c, Player& p) const {
    UserPtr stored = ::Data::User::Deserialize(p.record, false);
    if (!stored || !GiveStarterOptions(*stored, tables)) return;
    p.record = stored->SizedByteArray();
    StoreRecord(c, p.id, p.record, p.ticks, *stored);
}

void GameServer::Impl::FinishTutorial(Connection& c, Player& p) const {
    UserPtr stored = ::Data::User::Deserialize(p.record, false);
    if (!stored) return;
    const auto code = static_cast<int>(stored->TutorialCode());
    if (code < static_cast<int>(::Data::TutorialCode::Tutorial29) ||
        code >= static_cast<int>(::Data::TutorialCode::Complete))
        return;
    stored->SetTutorialCode(::Data::TutorialCode::Complete);
    p.record = stored->SizedByteArray();
    StoreRecord(c, p.id, p.record, p.ticks, *stored);
}

// A story character is met once the player has read a chapter of theirs:
// the login's record carries every such character (the client takes its
// characters over from the server's copy), newly met ones at affection
// level 1.
void GameServer::Impl::MeetCharacters(Connection& c, Player& p) const {
    UserPtr stored = ::Data::User::Deserialize(p.record, false);
    if (!stored || !stored->Reader()) return;
    auto characters = stored->Characters() ? stored->Characters()
                                           : std::make_shared<::Data::User::CharacterDictionary>();
    bool met = false;
    for (const auto& entry : *stored->Reader()) {
        const ::Data::Reader& r = entry.Value;
        if (r.Count < 1 || !tables.heroes.contains(r.Code.str()) || characters->ContainsKey(r.Code))
            continue;
        ::Data::UserHero hero;
        // Named after the player and the character, so the same play
        // gives the same record.
        hero.Id = Tarvel::String(std::to_string(p.id) + "-" + r.Code.str());
        hero.Code = r.Code;
        hero.Lv = 1;
        characters->Add(r.Code, hero);
        met = true;
    }
    if (!met) return;
    stored->SetCharacters(characters);
    p.record = stored->SizedByteArray();
    StoreRecord(c, p.id, p.record, p.ticks, *stored);
}

// The own record as the login returns it: the time of this login laid
// over, from which the client counts the day to its next boundary (left at
// 0, every screen found the day over at once and went back to the title).
UserPtr GameServer::Impl::LoginView(Connection& c, const Player& p) const {
    UserPtr u = OwnView(c, p);
    u->SetLastLoginTime(NowSeconds());
    return u;
}

std::string GameServer::Impl::Validate(Connection& c, const httplib::Request& req,
                                       const Bytes& body, UserPtr u) {
    const auto p = OptionalPlayer(c, req);
    CheckTexts(*u, true);
    if (!p) return std::string(body.begin(), body.end());
    return Encode(WithIdentity(body, *u, *p));
}

std::string GameServer::Impl::Restore(Connection& c, const httplib::Request& req) {
    std::string code = req.body;
    while (!code.empty() && std::isspace(static_cast<unsigned char>(code.back()))) code.pop_back();
    code.erase(0, code.find_first_not_of(" \t\r\n"));
    if (code.empty() || code.size() > 64)
        throw BadRequest("引き継ぎコードを読み取れませんでした。");
    auto s = c.Prepare(std::string(kPlayerColumns) + "WHERE transfer_code = ?1");
    s.Bind(1, code);
    if (!s.Step()) throw NotFound("引き継ぎコードが正しくありません。\nもう一度ご確認ください。");
    Player p = ReadPlayer(s);
    // A used code is replaced, and the account leaves the old device.
    p.uuid = NewUuid();
    p.transferCode = NewTransferCode();
    c.Prepare("UPDATE players SET uuid = ?2, transfer_code = ?3 WHERE id = ?1")
        .Bind(1, p.id)
        .Bind(2, p.uuid)
        .Bind(3, p.transferCode)
        .Run();
    return Encode(OwnView(c, p));
}

}  // namespace Tarvel::Server
