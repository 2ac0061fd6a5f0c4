#pragma once
// The gacha reveal scene: a closed book and a pulsing tap prompt; a tap opens
// the book, pages flicker past, line art fades in and out, a white flash shows
// the final picture of the draw and the result dialog opens. "Skip" jumps to
// the final picture and the dialog.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/records/ServerPayload.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Texture.h"
#include "ui/framework/BaseUI.h"

namespace Tarvel::UI {

// The flicker book: page turns and the line-art pictures.
class BookPage : public platform::engine::Component {
  public:
    platform::engine::Ref<platform::engine::SceneObject> page;         // page template
    platform::engine::Ref<platform::engine::SceneObject> LineTexture;  // line-art widget
    platform::engine::Ref<platform::engine::SceneObject> prevpage;
    std::vector<std::shared_ptr<platform::engine::Texture>> LineTextures;

    void pageCreate(std::function<void()> callback);
    void PageFlicker(std::function<void()> callback);
    void LineCharactor(std::int32_t index, std::function<void()> callback);
    void CharactorChanges(std::function<void()> callback);
    void DecoChanges(std::function<void()> callback);
    // Shows picture `id` of the set; an index outside the set leaves the
    // widget as it is.
    void setLineTexture(std::int32_t id);
    void setStoryLineTexture(const std::string& texturePath);

    // The line-art indexes of the story chain: three draws from the set
    // without its last picture (the only one when the set has one).
    static std::vector<std::int32_t> StoryIndexes(std::size_t count, std::uint32_t seed);

  private:
    void Chain(std::vector<std::int32_t> indexes, std::function<void()> callback);
};

// The 3D book of the reveal: "Book3D" grows and turns by its own tweens while
// its front page turns over; `callback` runs once the book is open.
class GachaBookOpenAnime : public platform::engine::Component {
  public:
    bool playOnAwake = true;
    float delayTime = 0.5f;
    std::int32_t paingAnimeType = 0;  // non-zero: no page turn
    platform::engine::Ref<platform::engine::SceneObject> book3DObj, pageFrontObj;
    std::function<void()> callback;

    // Skip: the callback at once; otherwise the opening as on start.
    void KickPageTween(bool isSkip);
    // After delay seconds the front page turns from 0 to -180 degrees about y
    // in 2 s (or not at all), then the callback.
    void PageTween(float delay);

    // "playOnAwake", "delayTime", "paingAnimeType".
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnStart() override;

  private:
    void EnableTweens(bool on);
    void Open();
    void Done();
};

class GachaAnimationRoot : public BaseUI {
  public:
    // The gacha tab and the kind of the last draw.
    enum class GachaType : std::int32_t {
        CHARACTER = 0,  // story tab
        DECORATION = 1,
        EVENT = 2,  // limited tab
    };

    GachaType gachaType = GachaType::DECORATION;
    std::optional<::Data::GachaResult> gachaResult;
    bool isStart = false;
    bool startTouchOkFlg = false;
    bool isSkip = false;
    std::function<void()> popCallBack;

    // The largest rarity among the drawn items; 0 when none is known.
    std::int32_t GetMaxRarity() const;
    // The art folder of the draw kind.
    std::string ArtFolder() const;

    void onClick(Obj) override;
    void Skip();
    BookPage* book() const { return book_; }
    int popCount() const { return pops_; }

  protected:
    void OnInit() override;

  private:
    void StartSequence();
    void BookOpened();
    void CentreStep();
    void FlashStep();
    void SetFinalPicture();
    void StartBob();
    void Pop();
    void Fade(platform::engine::SceneObject* o, float alpha, float seconds, float delay,
              std::function<void()> then = nullptr);

    platform::engine::Ref<platform::engine::SceneObject> bookSimple_, page1_, whiteMask_, tapMe_,
        bookObj_, skip_;
    BookPage* book_ = nullptr;
    platform::engine::Vector3 startPos_{}, startScale_{1, 1, 1};
    float startAngle_ = 0;
    bool bobbing_ = false;
    bool popped_ = false;
    int pops_ = 0;
};

}  // namespace Tarvel::UI
