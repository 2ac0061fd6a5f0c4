#pragma once
// Observable collections. Every list and dictionary of the player record is one
// of these: after each change of its contents it runs the single action its owner
// installed in `Changed`, so the owner can announce the change. A report carries
// no detail; an observer reads the collection again.
//
//  - SelectableList<T>: an indexable list.
//  - Dictionary<K, V>: the plain hash dictionary behind SelectableDictionary. It
//    keeps its pairs in numbered positions and enumerates them in position order;
//    a new pair takes the most recently freed position, else the next new one.
//  - SelectableDictionary<K, V>: the observable dictionary over a (possibly
//    shared) Dictionary.
//  - ReadOnlyDictionary<K, V>: a read-only view of any IDictionary.
//
// Elements are handed out by value (Get, TryGetValue, ToArray, ToList); writes go
// through Set, Add or Insert. Enumeration walks the inner container itself and
// fails with InvalidOperationException at its next step once the collection has
// changed under it. None of these classes takes a lock.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/Types.h"
#include "platform/base/Errors.h"

namespace Tarvel {

// The installed change action: assigned from any callable (or nullptr, or an
// empty std::function, which both mean none), tested with bool, run with ().
// Running keeps its own reference to the callable, so an action that replaces or
// clears the collection's action while it runs is safe, and a run allocates
// nothing.
class ChangedAction {
  public:
    ChangedAction() = default;
    ChangedAction(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, ChangedAction> &&
             std::is_invocable_r_v<void, std::decay_t<F>&>) ChangedAction(F&& f) {
        std::function<void()> fn(std::forward<F>(f));
        if (fn) fn_ = std::make_shared<const std::function<void()>>(std::move(fn));
    }

    explicit operator bool() const { return fn_ != nullptr; }
    void operator()() const {
        const auto keep = fn_;
        if (keep) (*keep)();
    }
    operator std::function<void()>() const {
        if (!fn_) return {};
        return [keep = fn_] { (*keep)(); };
    }

  private:
    std::shared_ptr<const std::function<void()>> fn_;
};

// The one thing an owner needs to observe a collection: one action, run after
// each reported change. Assigning replaces it; assigning none stops the reports.
class ISelectable {
  public:
    ChangedAction Changed;

  protected:
    ISelectable() = default;
    ISelectable(const ISelectable&) = default;
    ISelectable(ISelectable&&) = default;
    ISelectable& operator=(const ISelectable&) = default;
    ISelectable& operator=(ISelectable&&) = default;
    ~ISelectable() = default;

    // Runs the action once, when there is one.
    void onChanged() { Changed(); }
};

namespace detail {

inline void ThrowModified() {
    throw platform::InvalidOperationException(
        "Collection was modified; enumeration operation may not execute.");
}

inline std::int32_t CheckedCount(std::size_t n) {
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw platform::OverflowException("Collection is too large");
    return static_cast<std::int32_t>(n);
}

// Checks the CopyTo arguments: an array of `length` elements, writing `count`
// elements from `arrayIndex` on.
inline void CheckCopyTo(bool hasArray, std::size_t length, std::int32_t arrayIndex,
                        std::size_t count) {
    if (!hasArray) throw platform::ArgumentNullException("array");
    if (arrayIndex < 0)
        throw platform::ArgumentOutOfRangeException("arrayIndex", "Index must not be negative");
    const auto index = static_cast<std::size_t>(arrayIndex);
    if (index > length)
        throw platform::ArgumentException("Index is past the end of the array", "arrayIndex");
    if (length - index < count)
        throw platform::ArgumentException("Destination array is not long enough", "array");
}

// Keys of text type must be present; other key types are never absent.
template <class K>
bool IsAbsentKey(const K&) {
    return false;
}
inline bool IsAbsentKey(const String& key) {
    return key.IsNull();
}

template <class K>
void CheckKey(const K& key) {
    if (IsAbsentKey(key)) throw platform::ArgumentNullException("key");
}

}  // namespace detail

// ---------------------------------------------------------------------------
// SelectableList

template <class T>
class SelectableList;

template <class T>
class SelectableListIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    SelectableListIterator() = default;
    SelectableListIterator(const SelectableList<T>* list, std::size_t index)
        : list_(list), index_(index), version_(list->version_) {}

    reference operator*() const {
        Check();
        return list_->mList[index_];
    }
    pointer operator->() const { return &**this; }
    SelectableListIterator& operator++() {
        Check();
        ++index_;
        return *this;
    }
    SelectableListIterator operator++(int) {
        auto old = *this;
        ++*this;
        return old;
    }
    bool operator==(const SelectableListIterator& o) const {
        return list_ == o.list_ && index_ == o.index_;
    }

  private:
    void Check() const {
        if (list_->version_ != version_) detail::ThrowModified();
    }

    const SelectableList<T>* list_ = nullptr;
    std::size_t index_ = 0;
    std::uint64_t version_ = 0;
};

template <class T>
class SelectableList : public ISelectable {
  public:
    using value_type = T;
    using iterator = SelectableListIterator<T>;
    using const_iterator = iterator;

    SelectableList() = default;
    // Empty, with room reserved for `capacity` elements.
    explicit SelectableList(std::int32_t capacity) {
        if (capacity < 0) throw platform::ArgumentOutOfRangeException("capacity");
        mList.reserve(static_cast<std::size_t>(capacity));
    }
    // Copies of the given elements, in order.
    explicit SelectableList(const std::vector<T>& collection) : mList(collection) {}
    explicit SelectableList(const Array<T>& collection) {
        if (!collection) throw platform::ArgumentNullException("collection");
        mList = *collection;
    }
    SelectableList(std::initializer_list<T> items) : mList(items) {}
    // A copy of another list's elements, without its action.
    explicit SelectableList(const SelectableList& other) : ISelectable(), mList(other.mList) {}
    // Moving keeps the action with the elements.
    SelectableList(SelectableList&& other) noexcept
        : ISelectable(std::move(other)), mList(std::move(other.mList)) {
        other.Changed = nullptr;
        other.mList.clear();
        ++other.version_;
    }
    SelectableList& operator=(const SelectableList&) = delete;
    SelectableList& operator=(SelectableList&& other) noexcept {
        if (this != &other) {
            Changed = std::move(other.Changed);
            other.Changed = nullptr;
            mList = std::move(other.mList);
            other.mList.clear();
            ++version_;
            ++other.version_;
        }
        return *this;
    }

    std::int32_t Count() const { return detail::CheckedCount(mList.size()); }
    bool IsReadOnly() const { return false; }

    // The element at `index` (a copy).
    T Get(std::int32_t index) const { return mList[CheckIndex(index)]; }
    T operator[](std::int32_t index) const { return Get(index); }

    // Stores `value` at `index` and reports, unless the element there already
    // equals it.
    void Set(std::int32_t index, const T& value) {
        const auto i = CheckIndex(index);
        if (mList[i] == value) return;
        mList[i] = value;
        ++version_;
        onChanged();
    }

    // Stores `value` at `index` without reporting; the owner reports once for
    // several writes that belong to one operation.
    void SetWithoutCallback(std::int32_t index, const T& value) {
        mList[CheckIndex(index)] = value;
        ++version_;
    }

    std::int32_t IndexOf(const T& item) const {
        const auto it = std::find(mList.begin(), mList.end(), item);
        return it == mList.end() ? -1 : static_cast<std::int32_t>(it - mList.begin());
    }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }

    // Inserts before `index` (0 to Count; Count appends).
    void Insert(std::int32_t index, const T& item) {
        if (index < 0 || static_cast<std::size_t>(index) > mList.size())
            throw platform::ArgumentOutOfRangeException("index");
        mList.insert(mList.begin() + index, item);
        ++version_;
        onChanged();
    }
    void RemoveAt(std::int32_t index) {
        const auto i = CheckIndex(index);
        mList.erase(mList.begin() + static_cast<std::ptrdiff_t>(i));
        ++version_;
        onChanged();
    }
    void Add(const T& item) {
        mList.push_back(item);
        ++version_;
        onChanged();
    }
    // Removes the first element equal to `item`; reports only when one went.
    bool Remove(const T& item) {
        const auto it = std::find(mList.begin(), mList.end(), item);
        if (it == mList.end()) return false;
        mList.erase(it);
        ++version_;
        onChanged();
        return true;
    }
    // Removes every element matching `match`; reports once when any went. The
    // predicate runs over every element before anything is removed, so one that
    // throws leaves the list as it was.
    template <class Pred>
    std::int32_t RemoveAll(Pred match) {
        std::vector<char> hit(mList.size());
        std::size_t n = 0;
        for (std::size_t i = 0; i < mList.size(); ++i) {
            hit[i] = match(static_cast<const T&>(mList[i])) ? 1 : 0;
            n += static_cast<std::size_t>(hit[i]);
        }
        if (n == 0) return 0;
        std::size_t out = 0;
        for (std::size_t i = 0; i < mList.size(); ++i) {
            if (hit[i]) continue;
            if (out != i) mList[out] = std::move(mList[i]);
            ++out;
        }
        mList.erase(mList.begin() + static_cast<std::ptrdiff_t>(out), mList.end());
        ++version_;
        onChanged();
        return static_cast<std::int32_t>(n);
    }
    // Remove when present, else Add; the chosen operation reports.
    void AddOrRemove(const T& item) {
        if (Contains(item))
            Remove(item);
        else
            Add(item);
    }
    // Removes every element and reports, also when the list was empty.
    void Clear() {
        mList.clear();
        ++version_;
        onChanged();
    }
    void ClearWithoutCallback() {
        mList.clear();
        ++version_;
    }

    // Writes the elements in index order into `array` from `arrayIndex` on. The
    // array keeps its length; nothing is written when the arguments are wrong.
    void CopyTo(const Array<T>& array, std::int32_t arrayIndex) const {
        detail::CheckCopyTo(array != nullptr, array ? array->size() : 0, arrayIndex, mList.size());
        std::copy(mList.begin(), mList.end(), array->begin() + arrayIndex);
    }
    void CopyTo(std::vector<T>& array, std::int32_t arrayIndex) const {
        detail::CheckCopyTo(true, array.size(), arrayIndex, mList.size());
        std::copy(mList.begin(), mList.end(), array.begin() + arrayIndex);
    }

    Array<T> ToArray() const { return MakeArray(mList); }
    std::vector<T> ToList() const { return mList; }

    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, mList.size()); }

  private:
    friend class SelectableListIterator<T>;

    std::size_t CheckIndex(std::int32_t index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= mList.size())
            throw platform::ArgumentOutOfRangeException("index");
        return static_cast<std::size_t>(index);
    }

    std::vector<T> mList;
    std::uint64_t version_ = 0;
};

// ---------------------------------------------------------------------------
// Dictionaries

template <class K, class V>
struct KeyValuePair {
    K Key{};
    V Value{};
    bool operator==(const KeyValuePair&) const = default;
};

template <class K, class V>
class Dictionary;

// Walks the used positions of a Dictionary in order. `Proj` picks what a step
// yields: the pair, its key or its value.
template <class K, class V, class Proj>
class DictionaryWalker {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type =
        std::remove_cvref_t<decltype(Proj::Get(std::declval<const KeyValuePair<K, V>&>()))>;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    DictionaryWalker() = default;
    DictionaryWalker(const Dictionary<K, V>* dic, std::size_t pos)
        : dic_(dic), pos_(pos), version_(dic->version_) {
        Skip();
    }

    reference operator*() const {
        Check();
        return Proj::Get(*dic_->slots_[pos_].pair);
    }
    pointer operator->() const { return &**this; }
    DictionaryWalker& operator++() {
        Check();
        ++pos_;
        Skip();
        return *this;
    }
    DictionaryWalker operator++(int) {
        auto old = *this;
        ++*this;
        return old;
    }
    bool operator==(const DictionaryWalker& o) const { return dic_ == o.dic_ && pos_ == o.pos_; }

  private:
    void Check() const {
        if (dic_->version_ != version_) detail::ThrowModified();
    }
    void Skip() {
        while (pos_ < dic_->slots_.size() && !dic_->slots_[pos_].pair) ++pos_;
    }

    const Dictionary<K, V>* dic_ = nullptr;
    std::size_t pos_ = 0;
    std::uint64_t version_ = 0;
};

namespace detail {
struct PairProj {
    template <class P>
    static const P& Get(const P& p) {
        return p;
    }
};
struct KeyProj {
    template <class P>
    static const auto& Get(const P& p) {
        return p.Key;
    }
};
struct ValueProj {
    template <class P>
    static const auto& Get(const P& p) {
        return p.Value;
    }
};
}  // namespace detail

template <class K, class V>
using DictionaryIterator = DictionaryWalker<K, V, detail::PairProj>;

// Live read-only view of a dictionary's keys or values, in enumeration order.
// It refers to the dictionary, which must outlive it.
template <class K, class V, class Proj>
class DictionaryView {
  public:
    using iterator = DictionaryWalker<K, V, Proj>;
    using const_iterator = iterator;
    using value_type = typename iterator::value_type;

    explicit DictionaryView(const Dictionary<K, V>* dic) : dic_(dic) {}
    std::int32_t Count() const { return dic_->Count(); }
    iterator begin() const { return dic_->template Walk<Proj>(false); }
    iterator end() const { return dic_->template Walk<Proj>(true); }
    bool Contains(const value_type& v) const { return std::find(begin(), end(), v) != end(); }
    std::vector<value_type> ToList() const { return std::vector<value_type>(begin(), end()); }

  private:
    const Dictionary<K, V>* dic_;
};

template <class K, class V>
using KeyCollection = DictionaryView<K, V, detail::KeyProj>;
template <class K, class V>
using ValueCollection = DictionaryView<K, V, detail::ValueProj>;

// The dictionary operations shared by the plain, the observable and the
// read-only dictionary. Every implementation enumerates some Dictionary's pairs.
template <class K, class V>
class IDictionary {
  public:
    using Pair = KeyValuePair<K, V>;
    using iterator = DictionaryIterator<K, V>;
    using const_iterator = iterator;
    using value_type = Pair;

    virtual ~IDictionary() = default;

    virtual void Add(const K& key, const V& value) = 0;
    virtual bool ContainsKey(const K& key) const = 0;
    virtual bool Remove(const K& key) = 0;
    virtual bool TryGetValue(const K& key, V& value) const = 0;
    // Item read: KeyNotFoundException for an absent key.
    virtual V Get(const K& key) const = 0;
    // Item write.
    virtual void Set(const K& key, const V& value) = 0;
    virtual KeyCollection<K, V> Keys() const = 0;
    virtual ValueCollection<K, V> Values() const = 0;
    virtual std::int32_t Count() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual void Add(const Pair& item) = 0;
    virtual void Clear() = 0;
    virtual bool Contains(const Pair& item) const = 0;
    virtual void CopyTo(const Array<Pair>& array, std::int32_t arrayIndex) const = 0;
    virtual bool Remove(const Pair& item) = 0;
    virtual iterator begin() const = 0;
    virtual iterator end() const = 0;

    V operator[](const K& key) const { return Get(key); }

  protected:
    IDictionary() = default;
    IDictionary(const IDictionary&) = default;
    IDictionary& operator=(const IDictionary&) = default;
};

// The plain hash dictionary: its own slot table (positions in enumeration order,
// freed positions reused last-freed-first) and a chained hash index over it. Its
// Item write adds or replaces; it reports nothing.
template <class K, class V>
class Dictionary : public IDictionary<K, V> {
  public:
    using Pair = KeyValuePair<K, V>;
    using iterator = DictionaryIterator<K, V>;

    Dictionary() = default;
    explicit Dictionary(std::int32_t capacity) {
        if (capacity < 0) throw platform::ArgumentOutOfRangeException("capacity");
        Reserve(static_cast<std::size_t>(capacity));
    }
    Dictionary(std::initializer_list<Pair> items) {
        for (const auto& p : items) Add(p.Key, p.Value);
    }
    Dictionary(const Dictionary&) = default;
    // The source is left empty.
    Dictionary(Dictionary&& o) noexcept
        : IDictionary<K, V>(),
          slots_(std::move(o.slots_)),
          buckets_(std::move(o.buckets_)),
          freed_(std::move(o.freed_)),
          count_(std::exchange(o.count_, 0)),
          shift_(std::exchange(o.shift_, 64)) {
        o.slots_.clear();
        o.buckets_.clear();
        o.freed_.clear();
        ++o.version_;
    }
    Dictionary& operator=(Dictionary o) noexcept {
        slots_ = std::move(o.slots_);
        buckets_ = std::move(o.buckets_);
        freed_ = std::move(o.freed_);
        count_ = o.count_;
        shift_ = o.shift_;
        ++version_;
        return *this;
    }

    std::int32_t Count() const override { return count_; }
    bool IsReadOnly() const override { return false; }

    void Add(const K& key, const V& value) override {
        detail::CheckKey(key);
        const std::size_t h = Hash(key);
        if (FindPos(key, h) >= 0)
            throw platform::ArgumentException("An item with the same key has already been added",
                                              "key");
        Insert(key, value, h);
    }
    void Add(const Pair& item) override { Add(item.Key, item.Value); }

    // Adds the key or replaces its value.
    void Set(const K& key, const V& value) override {
        detail::CheckKey(key);
        const std::size_t h = Hash(key);
        const auto pos = FindPos(key, h);
        if (pos >= 0)
            Replace(pos, value);
        else
            Insert(key, value, h);
    }

    V Get(const K& key) const override {
        const V* v = Find(key);
        if (!v)
            throw platform::KeyNotFoundException("The given key was not present in the dictionary");
        return *v;
    }
    // The stored value, or null; valid until the next change.
    const V* Find(const K& key) const {
        detail::CheckKey(key);
        const auto pos = FindPos(key, Hash(key));
        return pos >= 0 ? &slots_[static_cast<std::size_t>(pos)].pair->Value : nullptr;
    }
    bool TryGetValue(const K& key, V& value) const override {
        const V* v = Find(key);
        value = v ? *v : V{};
        return v != nullptr;
    }
    bool ContainsKey(const K& key) const override { return Find(key) != nullptr; }
    bool ContainsValue(const V& value) const {
        for (const auto& s : slots_)
            if (s.pair && s.pair->Value == value) return true;
        return false;
    }
    bool Contains(const Pair& item) const override {
        const V* v = Find(item.Key);
        return v && *v == item.Value;
    }

    bool Remove(const K& key) override {
        detail::CheckKey(key);
        if (buckets_.empty()) return false;
        const std::size_t h = Hash(key);
        std::int32_t* link = &buckets_[Bucket(h)];
        while (*link >= 0) {
            Slot& s = slots_[static_cast<std::size_t>(*link)];
            if (s.hash == h && s.pair->Key == key) {
                const std::int32_t pos = *link;
                *link = s.next;
                s.pair.reset();
                s.next = -1;
                freed_.push_back(pos);
                --count_;
                ++version_;
                return true;
            }
            link = &s.next;
        }
        return false;
    }
    // Removes the pair when the key holds that very value.
    bool Remove(const Pair& item) override { return Contains(item) && Remove(item.Key); }

    // Frees every position; the next pair takes the first one.
    void Clear() override {
        slots_.clear();
        freed_.clear();
        std::fill(buckets_.begin(), buckets_.end(), -1);
        count_ = 0;
        ++version_;
    }

    void CopyTo(const Array<Pair>& array, std::int32_t arrayIndex) const override {
        detail::CheckCopyTo(array != nullptr, array ? array->size() : 0, arrayIndex,
                            static_cast<std::size_t>(count_));
        auto out = array->begin() + arrayIndex;
        for (const auto& s : slots_)
            if (s.pair) *out++ = *s.pair;
    }

    KeyCollection<K, V> Keys() const override { return KeyCollection<K, V>(this); }
    ValueCollection<K, V> Values() const override { return ValueCollection<K, V>(this); }

    iterator begin() const override { return Walk<detail::PairProj>(false); }
    iterator end() const override { return Walk<detail::PairProj>(true); }

    // Room for `n` pairs without growing.
    void Reserve(std::size_t n) {
        slots_.reserve(n);
        std::size_t want = 8;
        while (want * 3 / 4 < n) want *= 2;
        if (want > buckets_.size()) Rehash(want);
    }

    template <class Proj>
    DictionaryWalker<K, V, Proj> Walk(bool atEnd) const {
        return DictionaryWalker<K, V, Proj>(this, atEnd ? slots_.size() : 0);
    }

    // Replaces the value at a used position (the observable dictionary's write).
    void ReplaceValue(const K& key, const V& value) {
        detail::CheckKey(key);
        const auto pos = FindPos(key, Hash(key));
        if (pos < 0)
            throw platform::KeyNotFoundException("The given key was not present in the dictionary");
        Replace(pos, value);
    }

  private:
    template <class, class, class>
    friend class DictionaryWalker;

    struct Slot {
        std::optional<Pair> pair;  // empty while the position is free
        std::size_t hash = 0;
        std::int32_t next = -1;  // next position in the same bucket
    };

    static std::size_t Hash(const K& key) {
        // Spreads the hash over the high bits, which pick the bucket.
        return static_cast<std::size_t>(static_cast<std::uint64_t>(std::hash<K>()(key)) *
                                        0x9E3779B97F4A7C15ull);
    }
    std::size_t Bucket(std::size_t h) const { return h >> shift_; }

    std::int32_t FindPos(const K& key, std::size_t h) const {
        if (buckets_.empty()) return -1;
        for (std::int32_t i = buckets_[Bucket(h)]; i >= 0;) {
            const Slot& s = slots_[static_cast<std::size_t>(i)];
            if (s.hash == h && s.pair->Key == key) return i;
            i = s.next;
        }
        return -1;
    }

    void Replace(std::int32_t pos, const V& value) {
        slots_[static_cast<std::size_t>(pos)].pair->Value = value;
        ++version_;
    }

    void Insert(const K& key, const V& value, std::size_t h) {
        if (static_cast<std::size_t>(count_) + 1 > buckets_.size() * 3 / 4)
            Rehash(buckets_.empty() ? 8 : buckets_.size() * 2);
        if (count_ == std::numeric_limits<std::int32_t>::max())
            throw platform::OverflowException("Dictionary is full");
        std::int32_t pos;
        if (!freed_.empty()) {
            pos = freed_.back();
            Slot& s = slots_[static_cast<std::size_t>(pos)];
            s.pair.emplace(Pair{key, value});
            freed_.pop_back();
        } else {
            Slot s;
            s.pair.emplace(Pair{key, value});
            slots_.push_back(std::move(s));
            pos = static_cast<std::int32_t>(slots_.size() - 1);
        }
        Slot& s = slots_[static_cast<std::size_t>(pos)];
        s.hash = h;
        std::int32_t& head = buckets_[Bucket(h)];
        s.next = head;
        head = pos;
        ++count_;
        ++version_;
    }

    // `n` is a power of two.
    void Rehash(std::size_t n) {
        int bits = 0;
        while ((std::size_t{1} << bits) < n) ++bits;
        buckets_.assign(n, -1);
        shift_ = 64 - bits;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            Slot& s = slots_[i];
            if (!s.pair) continue;
            std::int32_t& head = buckets_[Bucket(s.hash)];
            s.next = head;
            head = static_cast<std::int32_t>(i);
        }
    }

    static_assert(sizeof(std::size_t) == 8, "the bucket index assumes 64-bit hashes");

    std::vector<Slot> slots_;
    std::vector<std::int32_t> buckets_;
    std::vector<std::int32_t> freed_;  // last freed at the back
    std::int32_t count_ = 0;
    int shift_ = 64;
    std::uint64_t version_ = 0;
};

// The observable dictionary. Its inner Dictionary is its own, or adopted from the
// caller and shared: changes made directly on an adopted dictionary are seen but
// never reported.
template <class K, class V>
class SelectableDictionary : public IDictionary<K, V>, public ISelectable {
  public:
    using Pair = KeyValuePair<K, V>;
    using iterator = DictionaryIterator<K, V>;

    SelectableDictionary() : dic_(std::make_shared<Dictionary<K, V>>()) {}
    explicit SelectableDictionary(std::int32_t capacity)
        : dic_(std::make_shared<Dictionary<K, V>>(capacity)) {}
    // A copy of every pair of `collection`, added in its enumeration order.
    explicit SelectableDictionary(const IDictionary<K, V>& collection)
        : dic_(std::make_shared<Dictionary<K, V>>()) {
        dic_->Reserve(static_cast<std::size_t>(collection.Count()));
        for (const auto& p : collection) dic_->Add(p.Key, p.Value);
    }
    explicit SelectableDictionary(const SelectableDictionary& other)
        : SelectableDictionary(static_cast<const IDictionary<K, V>&>(other)) {}
    // Adopts that very dictionary object, without copying.
    explicit SelectableDictionary(std::shared_ptr<Dictionary<K, V>> collection)
        : dic_(std::move(collection)) {
        if (!dic_) throw platform::ArgumentNullException("collection");
    }
    // Moving keeps the action with the pairs; the source is left empty.
    SelectableDictionary(SelectableDictionary&& other)
        : IDictionary<K, V>(), ISelectable(std::move(other)), dic_(std::move(other.dic_)) {
        other.Changed = nullptr;
        other.dic_ = std::make_shared<Dictionary<K, V>>();
    }
    SelectableDictionary& operator=(const SelectableDictionary&) = delete;
    SelectableDictionary& operator=(SelectableDictionary&& other) {
        if (this != &other) {
            Changed = std::move(other.Changed);
            other.Changed = nullptr;
            dic_ = std::move(other.dic_);
            other.dic_ = std::make_shared<Dictionary<K, V>>();
        }
        return *this;
    }

    std::int32_t Count() const override { return dic_->Count(); }
    bool IsReadOnly() const override { return false; }

    V Get(const K& key) const override { return dic_->Get(key); }
    // Replaces the key's value and reports, unless it already equals `value`.
    // Never adds a key: an absent one is a KeyNotFoundException.
    void Set(const K& key, const V& value) override {
        const V* current = dic_->Find(key);
        if (!current)
            throw platform::KeyNotFoundException("The given key was not present in the dictionary");
        if (*current == value) return;
        dic_->ReplaceValue(key, value);
        onChanged();
    }
    bool TryGetValue(const K& key, V& value) const override {
        return dic_->TryGetValue(key, value);
    }
    bool ContainsKey(const K& key) const override { return dic_->ContainsKey(key); }
    bool ContainsValue(const V& value) const { return dic_->ContainsValue(value); }
    bool Contains(const Pair& item) const override { return dic_->Contains(item); }

    void Add(const K& key, const V& value) override {
        dic_->Add(key, value);
        onChanged();
    }
    void Add(const Pair& item) override { Add(item.Key, item.Value); }
    bool Remove(const K& key) override {
        if (!dic_->Remove(key)) return false;
        onChanged();
        return true;
    }
    // Removes whatever is stored under the pair's key.
    bool Remove(const Pair& item) override { return Remove(item.Key); }
    // Removes every pair and reports, also when the dictionary was empty.
    void Clear() override {
        dic_->Clear();
        onChanged();
    }
    void ClearWithoutCallback() { dic_->Clear(); }

    void CopyTo(const Array<Pair>& array, std::int32_t arrayIndex) const override {
        dic_->CopyTo(array, arrayIndex);
    }
    KeyCollection<K, V> Keys() const override { return dic_->Keys(); }
    ValueCollection<K, V> Values() const override { return dic_->Values(); }
    iterator begin() const override { return dic_->begin(); }
    iterator end() const override { return dic_->end(); }

  private:
    std::shared_ptr<Dictionary<K, V>> dic_;
};

// A read-only view of a dictionary. Reads pass through; every mutator fails with
// NotSupportedException and changes nothing.
template <class K, class V>
class ReadOnlyDictionary : public IDictionary<K, V> {
  public:
    using Pair = KeyValuePair<K, V>;
    using iterator = DictionaryIterator<K, V>;

    explicit ReadOnlyDictionary(std::shared_ptr<IDictionary<K, V>> dict) : dict_(std::move(dict)) {
        if (!dict_) throw platform::ArgumentNullException("dict");
    }

    std::int32_t Count() const override { return dict_->Count(); }
    bool IsReadOnly() const override { return true; }
    V Get(const K& key) const override { return dict_->Get(key); }
    bool TryGetValue(const K& key, V& value) const override {
        return dict_->TryGetValue(key, value);
    }
    bool ContainsKey(const K& key) const override { return dict_->ContainsKey(key); }
    bool Contains(const Pair& item) const override { return dict_->Contains(item); }
    void CopyTo(const Array<Pair>& array, std::int32_t arrayIndex) const override {
        dict_->CopyTo(array, arrayIndex);
    }
    KeyCollection<K, V> Keys() const override { return dict_->Keys(); }
    ValueCollection<K, V> Values() const override { return dict_->Values(); }
    iterator begin() const override { return dict_->begin(); }
    iterator end() const override { return dict_->end(); }

    void Add(const K&, const V&) override { ReadOnly(); }
    void Add(const Pair&) override { ReadOnly(); }
    void Set(const K&, const V&) override { ReadOnly(); }
    bool Remove(const K&) override { ReadOnly(); }
    bool Remove(const Pair&) override { ReadOnly(); }
    void Clear() override { ReadOnly(); }

  private:
    [[noreturn]] static void ReadOnly() {
        throw platform::NotSupportedException("The dictionary is read-only");
    }

    std::shared_ptr<IDictionary<K, V>> dict_;
};

}  // namespace Tarvel
