// The central error display, the store opening and the crystal-spend question.
#include <filesystem>
#include <memory>

#include "foundation/Exceptions.h"
#include "platform/base/ErrorSink.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Time.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/DialogParameters.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/TutorialPages.h"

namespace Tarvel::UI {

using ::Data::StoreCategory;
using platform::engine::Log;
using platform::engine::Prefs;

namespace {

// An empty stream ends without giving a value, so a caller can subscribe in the same way whether
// or not there was a dialog to open.
ShowStream Nothing() {
    return platform::rx::Empty<platform::widgets::Tween*>();
}

// Runs fn once the object has finished hiding (at once when it is hidden).
void AfterHidden(platform::engine::Ref<platform::engine::SceneObject> object,
                 std::function<void()> fn) {
    // A null object counts as hidden. In that case fn runs before this call returns, not a frame
    // later.
    if (!object || !object->ActiveSelf()) {
        fn();
        return;
    }
    // Looks again one frame later, and so on until the object is inactive. The object and fn are
    // captured by value, so the wait does not depend on the caller's variables.
    platform::rx::NextFrame().Subscribe(
        [object, fn](platform::rx::Unit) { AfterHidden(object, fn); });
}

}  // namespace

ShowStream BaseUI::ShowError(const std::string& title, const std::string& message, Fn onClose) {
    Log::Info("show error dialog:" + title + "@" + message);
    auto* dialog = GetDialog<ErrorDialog>();
    if (!dialog) return Nothing();
    // Assigned rather than added, so a null onClose also clears the action that an earlier error
    // left on this shared dialog.
    dialog->OnClose = std::move(onClose);
    return dialog->Open(ShowKind::Scale, ErrorDialog::Parameter{title, message});
}

// The first time storage is full, a tutorial page opens and the notice follows when that page
// closes; after that the notice opens directly. With silo true the notice is SiloErrorDialog and
// its action opens SiloItemDialog; with false they are WarehouseErrorDialog and
// WarehouseItemDialog.
ShowStream BaseUI::StorageFull(bool silo, Fn onClose) {
    auto show = [this, silo, onClose]() -> ShowStream {
        BaseDialog* dialog = GetDialog(silo ? "SiloErrorDialog" : "WarehouseErrorDialog");
        if (!dialog) return Nothing();
        dialog->OnClose = onClose;
        const std::string expansion = silo ? "SiloItemDialog" : "WarehouseItemDialog";
        // The action runs when the player answers, so it holds a Ref and tests it instead of
        // relying on this screen still being there.
        platform::engine::Ref<BaseUI> self = this;
        return dialog->Open(ShowKind::Scale, StorageFullNotice{[self, expansion] {
                                if (BaseUI* s = self.Get())
                                    if (BaseDialog* d = s->GetDialog(expansion)) d->Open();
                            }});
    };
    // One flag covers both kinds of storage: a full silo that has shown the page also spares the
    // player the page for a full warehouse.
    if (Prefs::GetInt("MaxException", 0) != 0) return show();
    auto* page = GetDialog<TutorialDialog<37>>();
    // Without the page the notice is shown at once and the flag stays unset, so the page is tried
    // again next time.
    if (!page) return show();
    page->OnClose += [show] { show(); };
    // Stored before the page opens, so the page does not come back even if the game ends while it
    // is showing.
    Prefs::SetInt("MaxException", 1);
    Prefs::Save();
    return page->Open();
}

// Rethrows the stored exception to choose the display by its type, so error must hold one.
// Handlers are tried from top to bottom, which is why the specific types stand before
// BaseException and the catch-all comes last. onSubmit is passed on only by the ItemErrorDialog
// and LastItemErrorDialog cases.
ShowStream BaseUI::ShowError(std::exception_ptr error, Fn onSubmit, Fn onClose) {
    // Nothing escapes the error display: whatever goes wrong while showing one
    // failure is logged and the plain message dialog is tried once more.
    try {
        try {
            std::rethrow_exception(error);
        } catch (const NotGemException&) {
            return OpenStore(StoreCategory::Gem);
        } catch (const NotCoinException&) {
            return OpenStore(StoreCategory::Coin);
        } catch (const NotTicketException&) {
            return OpenStore(StoreCategory::Ticket);
        } catch (const NotItemException& e) {
            BaseDialog* d = GetDialog("ItemErrorDialog");
            if (!d) return Nothing();
            d->OnClose = onClose;
            return d->Open(ShowKind::Scale, ItemShortage{e, onSubmit});
        } catch (const LastItemException& e) {
            BaseDialog* d = GetDialog("LastItemErrorDialog");
            if (!d) return Nothing();
            d->OnClose = onClose;
            return d->Open(ShowKind::Scale, LastItems{e, onSubmit});
        } catch (const MaxSiloException&) {
            return StorageFull(true, onClose);
        } catch (const MaxWarehouseException&) {
            return StorageFull(false, onClose);
        } catch (const BadDataException& e) {
            // The error_code overloads report a failure without throwing, so the message below is
            // still shown. The file is removed only after the directory went without an error; a
            // directory that does not exist is no error, so the file is still removed then.
            std::error_code ec;
            std::filesystem::remove_all(e.dir(), ec);
            if (!ec) std::filesystem::remove(e.file(), ec);
            // Closing this message runs ToTop in place of the caller's onClose.
            return ShowError(e.Title(), e.Message(), ToTop);
        } catch (const BaseException& e) {
            Fn close = onClose;
            // Codes 17, 16 and 7 replace the caller's close action instead of adding to it; other
            // codes keep it.
            switch (e.Code()) {
                case 17:
                    close = ToTop;
                    break;
                case 16:
                    close = [] {
                        auto& s = ScreenServices::Get();
                        // Both services are optional, and StoreUrl must be tested before it is
                        // called for the argument.
                        if (s.OpenUrl && s.StoreUrl) s.OpenUrl(s.StoreUrl());
                    };
                    break;
                case 7: {
                    platform::engine::Ref<BaseUI> self = this;
                    // The store request may show the message dialog again, so
                    // it waits until this one has hidden.
                    close = [self] {
                        BaseUI* s = self.Get();
                        if (!s) return;
                        auto* d = s->GetDialog<ErrorDialog>();
                        // If the dialog cannot be found, the null object makes AfterHidden go on
                        // to the store at once.
                        AfterHidden(d ? &d->Object() : nullptr, [self] {
                            if (BaseUI* s2 = self.Get()) s2->OpenStore(StoreCategory::Gem);
                        });
                    };
                    break;
                }
                default:
                    break;
            }
            return ShowError(e.Title(), e.Message(), close);
        } catch (...) {
            // Reached by exceptions outside the types above. There is no title to show, so it is
            // left empty and the description becomes the message.
            return ShowError(std::string(), platform::DescribeException(std::current_exception()),
                             onClose);
        }
    } catch (...) {
        // An exception thrown inside one of the handlers above lands here, because catch clauses
        // of the same try do not catch for each other. The caller gets an empty stream instead of
        // an exception.
        platform::ReportException("ShowError", std::current_exception());
        return Nothing();
    }
}

ShowStream BaseUI::OpenStore(StoreCategory category) {
    Log::Info("OpenStore!!");
    // The catalog sells coins and tickets for crystals and has no crystal tab:
    // a crystal request says that crystals are short instead. Nothing can be
    // bought here, so the message states the shortfall without the
    // exception's question ("購入しますか？"), which would have no answer.
    if (category != StoreCategory::Coin && category != StoreCategory::Ticket) {
        // Built only to read its title; it is not thrown. The null close action ends the chain, so
        // an error of code 7 leads to this message once and not round again.
        const NotGemException short_;
        return ShowError(short_.Title(), "クリスタルが足りません。", nullptr);
    }
    BaseDialog* store = GetDialog("StoreDialog");
    if (!store) return Nothing();
    // A store already on screen is not opened a second time; it only changes its category,
    // provided the dialog implements IStoreDialog.
    if (store->Object().ActiveSelf()) {
        if (auto* s = dynamic_cast<IStoreDialog*>(store)) s->SetCategory(category);
        // A stream that gives no value, since nothing new is shown. The filter rejects the frame's
        // tick, and Select is there only to give the stream the type ShowStream needs; its
        // function is not reached.
        return platform::rx::NextFrame()
            .Where([](platform::rx::Unit) { return false; })
            .Select([](platform::rx::Unit) -> platform::widgets::Tween* { return nullptr; });
    }
    platform::engine::Ref<BaseUI> self = this;
    return store->Open(ShowKind::Scale,
                       StoreDialogParameter{category, [self](const StoreDialogCallback& c) {
                                                if (BaseUI* s = self.Get()) s->StoreCallback(c);
                                            }});
}

void BaseUI::StoreCallback(const StoreDialogCallback& tapped) {
    const auto category = tapped.Store.Category;
    if (category != StoreCategory::Coin && category != StoreCategory::Ticket) return;
    // Copied because the question in gemUseCall may be answered long after the reference to tapped
    // has ended.
    const ::Data::Store row = tapped.Store;
    const platform::engine::Vector3 at = tapped.Position;
    platform::engine::Ref<BaseUI> self = this;
    gemUseCall(row.Purchase, [self, row, at] {
        auto& s = ScreenServices::Get();
        // A refused exchange has published its shortage; nothing plays.
        if (!s.Exchange || !s.Exchange(row)) return;
        BaseUI* ui = self.Get();
        if (!ui) return;
        ui->createCostUI(
            ::Data::CostResult{::Cost::GEM, static_cast<std::int32_t>(row.Purchase), 0}, at);
        ui->createItemParticleManagerLocal(row.Code.str(), at);
    });
}

void BaseUI::CloseStore() {
    if (BaseDialog* store = GetDialog("StoreDialog")) store->Close();
}

// Runs callback at once unless the purchase is above zero, PayOption is installed and it returns
// true. A purchase of 0 therefore goes straight through, while 50 with the option on first asks
// "クリスタルを50個使ってもいい？".
void BaseUI::gemUseCall(std::int64_t purchase, Fn callback, Fn cancelCallback) {
    auto& s = ScreenServices::Get();
    const bool ask = purchase > 0 && s.PayOption && s.PayOption();
    if (!ask) {
        if (callback) callback();
        return;
    }
    auto* confirm = GetDialog<ConfirmDialog>();
    // If the question cannot be asked, neither callback runs, so nothing is spent without an
    // answer.
    if (!confirm) return;
    // Both actions are cleared once one of them has run, so that this cancel
    // never runs for a later, unrelated question.
    confirm->OnSubmit = [confirm, callback] {
        confirm->OnSubmit = nullptr;
        confirm->CloseCallBack = nullptr;
        confirm->OnlyClose();
        if (callback) callback();
    };
    if (cancelCallback)
        confirm->CloseCallBack = [confirm, cancelCallback] {
            confirm->OnSubmit = nullptr;
            confirm->CloseCallBack = nullptr;
            cancelCallback();
        };
    else
        confirm->CloseCallBack = nullptr;
    confirm->Open(
        ShowKind::Scale,
        ConfirmDialog::Parameter{
            "確認", platform::Format("クリスタルを{0}個使ってもいい？", purchase), false});
}

}  // namespace Tarvel::UI
