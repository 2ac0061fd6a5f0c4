/*
 * Stands in for the story player's view and host with objects that hold the latest state in plain
 * fields and log calls, so a test reads the outcome. Player makes one StoryClock and shares it
 * with both fakes and the StoryUI; typing and fades end while a test advances that clock.
 * Callbacks come back in three ways: after clock time, at once inside the call, or when the test
 * runs a stored one. A test builds a Player, calls Open once to get past the curtain and the start
 * card, then goes on with Next, Tap and Frames.
 */
#pragma once
// Recording stand-ins of the story player's views and host, timed on one
// StoryClock so that tests step the screen frame by frame.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/story/StoryUI.h"

namespace storytest {

using namespace Tarvel::UI;

// An empty code stands for no character loaded; Release returns to that state but keeps the last
// pose and the lip flags.
struct FakeHero : IStoryHero {
    std::string code, pose;
    bool lipMove = false, lipSync = false;
    std::string motionFrom;
    int releases = 0;
    std::string LoadedCode() const override { return code; }
    void Load(const std::string& c) override { code = c; }
    void Pose(const Data::CharMotion& p) override { pose = p.Motion.str() + "/" + p.Face.str(); }
    void ResetMotion() override {}
    void Release() override {
        code.clear();
        ++releases;
    }
    void SetLipMove(bool on) override { lipMove = on; }
    void SetLipSync(bool on) override { lipSync = on; }
    void TakeMotionFrom(const IStoryHero& other) override { motionFrom = other.LoadedCode(); }
};

struct FakeView : IStoryView {
    explicit FakeView(StoryClock& c) : clock(c) {}
    StoryClock& clock;
    // Must be set before a text ends its typing, since the end is reported through it.
    StoryUI* ui = nullptr;
    float charSeconds = 0.05f;  // typewriter speed

    std::string speaker, text;
    bool writing = false;
    StoryClock::Handle writer = 0;
    bool nextMark = false, textWindow = true;
    bool startCard = false, startTween = false, documentView = false;
    bool endView = false;
    std::string production;
    std::string choice1, choice2;
    bool choiceShown = false;
    FakeHero heroes[3];
    float heroAlpha[3] = {0, 0, 0};
    float mask = 0, allMask = 0;
    std::vector<float> maskTimes;
    std::string background;
    bool black = false;
    std::set<std::string> backgrounds = {"bg_daily", "bg_orchard", "bg_bakery", "bg_barn"};
    std::string still;
    std::vector<std::string> stills;
    std::set<std::string> particles = {"OrgMagic", "DustStorm_2", "hitOrange", "slashBlue"};
    std::set<std::string> playing;
    std::vector<std::string> played;
    bool popup = false;
    std::string popupName;
    bool dark = false;
    bool settings = false;
    bool autoLabel = false, lastSkip = false;
    struct Cell {
        std::string name, text;
        bool voiced = false;
        std::string clip;
    };
    std::vector<Cell> history;

    void SetSpeaker(const std::string& t) override { speaker = t; }
    std::string Speaker() const override { return speaker; }
    // The earlier writer is cancelled first, or its end would be reported for the new text. The
    // length is bytes / 3 + 1 because kana take three bytes in UTF-8: ten kana are 30 bytes, 11
    // steps of 0.05 s, 0.55 s in all. An empty text starts no writer and reports no end.
    void SetText(const std::string& t) override {
        text = t;
        clock.Cancel(writer);
        writing = !t.empty();
        if (writing)
            writer = clock.After(charSeconds * static_cast<float>(t.size() / 3 + 1), [this] {
                // Cleared first, so that the screen finds IsWriting false inside its own callback.
                writing = false;
                ui->OnTypewriterFinished();
            });
    }
    // Reports the end before it returns. The cancelled writer cannot report it again, and a call
    // with nothing being typed does nothing.
    void FinishTypewriter() override {
        if (!writing) return;
        clock.Cancel(writer);
        writing = false;
        ui->OnTypewriterFinished();
    }
    bool IsWriting() const override { return writing; }
    void FadeTextBox(float, float) override {}
    void FadeNamePlate(float, float) override {}
    void SetNextMark(bool a) override { nextMark = a; }
    void SetTextWindow(bool a) override { textWindow = a; }
    void SetStartCard(const std::string&, const std::string&) override {}
    // The card counts as active at once but as tweening for half a second, which is the wait in
    // Player::Open before its tap.
    void ShowStartCard(StoryAction appeared) override {
        startCard = startTween = true;
        clock.After(0.5f, [this, appeared] {
            startTween = false;
            if (appeared) appeared();
        });
    }
    bool IsStartCardActive() const override { return startCard; }
    bool IsStartCardTweening() const override { return startTween; }
    void HideStartCard() override { startCard = false; }
    void ShowDocumentView(StoryAction shown) override {
        documentView = true;
        clock.After(0.2f, shown);
    }
    void HideDocumentView() override { documentView = false; }
    bool IsDocumentViewActive() const override { return documentView; }
    // Even with no production text the callback goes through the clock, with a delay of 0 s,
    // instead of being called from here.
    void ShowEndView(const std::string& p, StoryAction ended) override {
        endView = true;
        production = p;
        clock.After(p.empty() ? 0.0f : 1.0f, ended);
    }
    void SetChoiceLabels(const std::string& a, const std::string& b) override {
        choice1 = a;
        choice2 = b;
    }
    void ShowChoice() override { choiceShown = true; }
    void HideChoice(StoryAction hidden) override {
        choiceShown = false;
        clock.After(0.2f, hidden);
    }
    void SetChoiceActive(bool) override {}
    IStoryHero& Hero(HeroSlot s) override { return heroes[static_cast<int>(s)]; }
    // No values in between: heroAlpha keeps its old value until the time is up and then jumps to
    // the target, before the callback runs. FadeMask and FadeAllMask work alike.
    void FadeHero(HeroSlot s, float a, float seconds, StoryAction ended) override {
        clock.After(seconds, [this, s, a, ended] {
            heroAlpha[static_cast<int>(s)] = a;
            if (ended) ended();
        });
    }
    void FadeMask(float a, float seconds, StoryAction ended) override {
        maskTimes.push_back(seconds);
        clock.After(seconds, [this, a, ended] {
            mask = a;
            if (ended) ended();
        });
    }
    std::string BackgroundName() const override { return background; }
    void TintBackground(bool b) override { black = b; }
    bool SetBackground(const std::string& n) override {
        if (!backgrounds.count(n)) return false;
        background = n;
        return true;
    }
    void SetStill(const std::string& n) override {
        still = n;
        if (!n.empty()) stills.push_back(n);
    }
    void FadeAllMask(float a, float seconds, StoryAction ended) override {
        clock.After(seconds, [this, a, ended] {
            allMask = a;
            if (ended) ended();
        });
    }
    bool HasParticle(const std::string& n) const override { return particles.count(n) > 0; }
    bool IsParticlePlaying(const std::string& n) const override { return playing.count(n) > 0; }
    void PlayParticle(const std::string& n) override {
        playing.insert(n);
        played.push_back(n);
    }
    void StopParticle(const std::string& n) override { playing.erase(n); }
    bool IsItemPopupActive() const override { return popup; }
    void OpenItemPopup(const std::string& n) override {
        popup = true;
        popupName = n;
    }
    void CloseItemPopup() override { popup = false; }
    bool IsDarkMaskActive() const override { return dark; }
    // No clock time passes: the callback runs inside this call, after the flag has changed, as in
    // CloseSettings.
    void PlayDarkMask(bool forward, StoryAction ended) override {
        dark = forward;
        if (ended) ended();
    }
    bool IsSettingsOpen() const override { return settings; }
    void OpenSettings() override { settings = true; }
    void CloseSettings(StoryAction closed) override {
        settings = false;
        if (closed) closed();
    }
    void SetSettingsActive(bool a) override { settings = a; }
    void SetAutoLabel(bool a) override { autoLabel = a; }
    void SetLastSkipButton(bool a) override { lastSkip = a; }
    void AddHistory(const std::string& n, const std::string& t, bool voiced,
                    const std::string& c) override {
        history.push_back({n, t, voiced, c});
    }
    void ShowHistoryAtEnd() override {}
};

// Holds the game side's answers in fields a test may set beforehand, and logs what the player asks
// for in one list. voicePlaying goes up with PlayVoice and stays up until StopVoice or the test
// lowers it; sePlaying is not raised by PlaySe.
struct FakeHost : IStoryHost {
    explicit FakeHost(StoryClock& c) : clock(c) {}
    StoryClock& clock;
    std::vector<std::string> log;
    std::int32_t tutorial = 33;
    std::map<std::int64_t, std::int32_t> readers;
    std::set<std::string> clips = {"voice_ren_001", "se_wind", "se_get"};
    bool voicePlaying = false, sePlaying = false;
    float voiceVolume = 1;
    std::string bgm;
    std::optional<std::size_t> assetList;
    // How many of the next starts fail: with 2, the first two fail and the third goes through.
    int manifestFailures = 0, loadFailures = 0;
    // Manifest and asset starts share this list, failed ones included, so the gap between two
    // entries is the wait before a retry.
    std::vector<double> attempts;  // clock time of every start

    std::int32_t TutorialCode() const override { return tutorial; }
    void SetTutorialCode(std::int32_t c) override {
        tutorial = c;
        log.push_back("tutorial " + std::to_string(c));
    }
    // An id that was not entered gives nullopt, which differs from an entered count of 0.
    std::optional<std::int32_t> ReaderCount(std::int64_t id) const override {
        auto it = readers.find(id);
        if (it == readers.end()) return std::nullopt;
        return it->second;
    }
    void SetReaderCount(std::int64_t id, std::int32_t n) override { readers[id] = n; }
    void Behavior(const std::string& a, std::int32_t v) override {
        log.push_back(a + " " + std::to_string(v));
    }
    void ItemGet(const std::string& c, std::int32_t n) override {
        log.push_back("get " + c + " " + std::to_string(n));
    }
    StoryAction curtainOpened;
    // The curtain stays shut until Player::Open, or a test, runs the stored callback.
    void OpenCurtain(StoryAction opened) override { curtainOpened = std::move(opened); }
    void BackScene() override { log.push_back("back"); }
    void OpenBookScene() override { log.push_back("book"); }
    void OpenDrugScene() override { log.push_back("drug"); }
    bool HasClip(const std::string& p) override { return clips.count(p) > 0; }
    void PlaySe(const std::string& p) override { log.push_back("se " + p); }
    void PlayVoice(const std::string& p) override {
        log.push_back("voice " + p);
        voicePlaying = true;
    }
    // Adds the first four characters of the volume to the entry just logged: 0.5 prints as
    // 0.500000 and gives "voice voice_ren_001 at 0.50".
    void PlayVoice(const std::string& p, float volume) override {
        PlayVoice(p);
        log.back() += " at " + std::to_string(volume).substr(0, 4);
    }
    void StopVoice() override { voicePlaying = false; }
    void StopSe() override { sePlaying = false; }
    bool IsVoicePlaying() const override { return voicePlaying; }
    bool IsSePlaying() const override { return sePlaying; }
    float VoiceVolume() const override { return voiceVolume; }
    void Bgm(const std::string& n) override { bgm = n; }
    std::optional<std::size_t> AssetListSize() const override { return assetList; }
    void StartAssetLoad(std::function<void(float)>, StoryAction fileDone,
                        std::function<void(const std::string&)> failed,
                        StoryAction completed) override {
        attempts.push_back(clock.Now());
        if (loadFailures > 0) {
            --loadFailures;
            failed("load failed");
            return;
        }
        // Needs a known asset list, from StartManifest or set by the test. With 30 assets fileDone
        // runs 30 times, then completed, before this call returns.
        for (std::size_t i = 0; i < *assetList; ++i) fileDone();
        completed();
    }
    void StartManifest(std::function<void(float)>, std::function<void(const std::string&)> failed,
                       StoryAction completed) override {
        attempts.push_back(clock.Now());
        if (manifestFailures > 0) {
            --manifestFailures;
            failed("manifest failed");
            return;
        }
        assetList = 30;
        completed();
    }
    void ReAssetList() override {}
    void ReLoadShop() override { log.push_back("reload shop"); }
    std::string askedMessage;
    StoryAction submit, downloadClosed, errorClosed;
    void AskUpdate(const std::string&, const std::string& m, StoryAction s) override {
        askedMessage = m;
        submit = s;
    }
    void OpenDownloadDialog(StoryAction closed) override { downloadClosed = closed; }
    void DownloadProgress(float) override {}
    void DownloadRefresh(std::int32_t) override {}
    void DownloadComplete() override { log.push_back("download complete"); }
    void ShowError(const std::string& e, StoryAction closed) override {
        log.push_back("error " + e);
        errorClosed = closed;
    }
};

// A chapter built from (SelectNo, text, popup) triples and optional staging.
inline Data::Document Line(std::string text, std::int32_t selectNo = 0, std::string popup = "") {
    Data::Document d;
    d.SelectNo = selectNo;
    d.Text = text;
    d.PopupName = popup.empty() ? Tarvel::String() : Tarvel::String(popup);
    d.CharMotions = Tarvel::MakeArray<Data::CharMotion>({{}, {}});
    return d;
}

// The id is the key into FakeHost::readers, so a test that needs a reader count enters it under
// 5001 unless it passes its own id.
inline Data::Chapter ChapterOf(std::vector<Data::Document> docs, std::int64_t id = 5001) {
    Data::Chapter c;
    c.Id = id;
    c.Title = "T";
    c.Documents = Tarvel::MakeArray(std::move(docs));
    return c;
}

// The player on fakes, opened to the first line.
struct Player {
    // The clock comes first because both fakes keep a reference to it. The screen comes last, so
    // it is destroyed before the view, host and clock it works on.
    StoryClock clock;
    FakeView view{clock};
    FakeHost host{clock};
    std::optional<StoryUI> ui;

    // The statics outlive a test and are reset first. prepare runs before the screen is made, so
    // the host already has its answers when the StoryUI constructor and OnInit run.
    explicit Player(Data::Chapter chapter, std::int32_t tutorial = 33,
                    const std::function<void(FakeHost&)>& prepare = {}) {
        StoryUI::isSpacalAnimation = false;
        StoryUI::StoryPresent.reset();
        host.tutorial = tutorial;
        if (prepare) prepare(host);
        ui.emplace(std::move(chapter), view, host, clock);
        view.ui = &*ui;
        ui->OnInit();
    }
    // The tolerance keeps rounding from adding a frame: 0.05 s is three steps of 1/60.
    void Frames(float seconds, float frame = 1.0f / 60) {
        for (float t = 0; t < seconds - 1e-4f; t += frame) clock.Advance(frame);
    }
    // Curtain open, start card appears and is tapped; the first line shows.
    void Open() {
        if (host.curtainOpened) host.curtainOpened();
        Frames(0.5f);
        ui->onClick(StoryUI::Tap::StartCard);
        // Covers the 0.2 s after which the document view reports that it is shown.
        Frames(0.25f);
    }
    void Tap() { ui->onClick(StoryUI::Tap::Document); }
    // Completes the line and advances.
    void Next() {
        // A line still being typed takes two taps, the first to complete it; one that is already
        // complete takes a single tap.
        if (ui->State() == StoryUI::TextState::Start) Tap();
        Tap();
        Frames(0.05f);
    }
    std::string Text() const { return view.text; }
};

}  // namespace storytest
