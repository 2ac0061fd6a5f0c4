/*
 * Decides whether two quests look alike; an absent Offer throws only once client, title and the
 * three amounts already match.
 */
#include "data/records/Quest.h"

#include "platform/base/Errors.h"

namespace Data {

bool Quest::Equal(const Quest& q) const {
    if (Client != q.Client) return false;
    if (Title != q.Title) return false;
    if (Coin != q.Coin || Exp != q.Exp || Love != q.Love) return false;
    if (!Offer || !q.Offer) throw platform::ArgumentNullException("Offer");
    return Offer->size() == q.Offer->size();
}

}  // namespace Data
