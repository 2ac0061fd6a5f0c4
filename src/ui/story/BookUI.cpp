/*
 * Steps through a book script on timers and taps. OnInit's timer calls nextBigPage, which shows
 * the first page through nextPage; onClick then calls nextPage again or, once index_ reaches the
 * page count, closes the view. isNextText_ gates the taps, and StoryUI::isSpacalAnimation is
 * cleared when the closed scene is gone.
 */
#include "ui/story/BookUI.h"

#include "platform/base/Log.h"
#include "ui/story/StoryUI.h"

namespace Tarvel::UI {

const std::array<std::int32_t, BookUI::kPages> BookUI::backGroundChangeIndexes = {
    1, 1, 1, 2, 3, 3, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 7};
// How a page brings in its background: 1 flips with sound, 2 tweens over the previous number. Read
// only when the number changes, so an entry on an unchanged page has no effect.
const std::array<std::int32_t, BookUI::kPages> BookUI::backGroundChangeAnimIndexes = {
    1, 0, 0, 1, 2, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2};

BookUI::BookUI(std::vector<std::string> pages, IBookView& view, StoryClock& clock)
    : pages_(std::move(pages)), view_(view), clock_(clock) {
    // The book has as many pages as its background tables: rows beyond them
    // are not shown, and the last page is followed by the closing.
    if (pages_.size() > static_cast<std::size_t>(kPages)) {
        platform::engine::Log::Warning("book script has more rows than pages; extra rows ignored");
        pages_.resize(kPages);
    }
}

void BookUI::OnInit() {
    view_.Bgm("bg_gatcha");
    view_.ShowPanels(false);
    clock_.After(5.0f, [this] { nextBigPage(); });
}

void BookUI::nextBigPage() {
    ++bigIndex_;
    view_.ShowPanels(true);
    if (pages_.empty()) {
        // With no pages nothing starts the text timer, so taps are allowed here and the first one
        // closes the book.
        isNextText_ = true;
        return;
    }
    nextPage();
}

void BookUI::nextPage() {
    const std::int32_t i = index_;
    clock_.After(textEffectTime, [this] { isNextText_ = true; });
    view_.SetText(pages_[static_cast<std::size_t>(i)]);
    view_.ShowPagePicture(i);
    view_.ShowBackDepth(i == 6 || i == 7 ? i : -1);
    const std::int32_t n = backGroundChangeIndexes[static_cast<std::size_t>(i)];
    if (n != backGroundIndex_) {
        backGroundIndex_ = n;
        view_.SetBackground(n);
        switch (backGroundChangeAnimIndexes[static_cast<std::size_t>(i)]) {
            case 1:
                view_.Flip();
                view_.PlayTurnSound();
                view_.PlayBackgroundTweens(1);
                break;
            case 2:
                // Page index 4 changes from background 2 to 3, so 2 is put behind it.
                view_.SetBeforeBackground(n - 1);
                view_.PlayBackgroundTweens(2);
                break;
            default:
                break;
        }
    }
    ++index_;
}

void BookUI::onClick() {
    if (bigIndex_ == 0 || !isNextText_ || closing_) return;
    if (index_ < static_cast<std::int32_t>(pages_.size())) {
        // Locked again until the new page's own timer fires.
        isNextText_ = false;
        nextPage();
        return;
    }
    closing_ = true;
    view_.Close([] { StoryUI::isSpacalAnimation = false; });
}

}  // namespace Tarvel::UI
