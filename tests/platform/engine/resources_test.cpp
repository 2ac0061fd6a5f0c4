/*
 * Exercises loading of named, typed assets from an indexed folder and from packed bundles, and the
 * refusal of bad names, entries and sizes. Each test writes small files or bundle bytes under a
 * root of its own, loads them through Resources, Bundle or a custom AssetSource, and compares
 * pointers to tell a kept asset from one decoded anew. The fixture registers two test types, one
 * of which loads a sibling entry through the source it is read from. Who still holds a returned
 * pointer matters, since unloading releases what nobody else holds. A changed index takes effect
 * after a reload, which WriteIndex does itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "EngineTestSupport.h"
#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Texture.h"

namespace platform::engine::testing {
namespace {

namespace fs = std::filesystem;

AssetBytes TextBytes(std::string_view s) {
    return AssetBytes(s.begin(), s.end());
}

// PNG is lossless, so tests can compare decoded pixels with the fill colour exactly.
AssetBytes Png(std::int32_t w, std::int32_t h, Color32 c) {
    Texture t(w, h);
    t.Fill(c);
    return t.EncodeToPNG();
}

// Creates missing parent folders, so tests can use nested paths directly. The stream is a
// temporary and closes before the function returns, so the file can be read at once.
void WriteFile(const fs::path& p, const AssetBytes& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A clip type of a higher layer: its length comes from the entry's metadata.
struct TestClip {
    std::string name;
    double length = 0;
};

// An atlas-like type that takes its page from a sibling texture entry.
struct TestAtlas {
    // Shared with the source: holding the atlas also keeps its page alive.
    std::shared_ptr<Texture> page;
    std::string pageName;
};

// Gives each test an empty asset root and decoders for the audio and atlas types. The root is
// process-wide state, so TearDown has to put the regular one back.
class ResourcesTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        root_ = fs::temp_directory_path() /
                ("tarvel-resources-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        Templates::SetRoot(root_);
        AssetTypes::Register<TestClip>({"audio"}, [](const AssetData& a) {
            auto c = std::make_shared<TestClip>();
            c->name = AssetNames::LastSegment(a.name);
            // An empty string is not valid JSON, so it is read as an empty object; an entry
            // without a length then gets 0.
            c->length = nlohmann::json::parse(a.meta.empty() ? "{}" : a.meta).value("length", 0.0);
            return c;
        });
        AssetTypes::Register<TestAtlas>({"atlas"}, [](const AssetData& a) {
            auto at = std::make_shared<TestAtlas>();
            at->pageName = nlohmann::json::parse(a.bytes.begin(), a.bytes.end()).at("page");
            // Loading through the entry's own source makes the atlas share the texture that a
            // direct load of the same name returns.
            at->page = a.source.Load<Texture>(at->pageName);
            // A failed sibling load comes back as null; throwing makes the atlas itself fail
            // instead of existing without a page.
            if (!at->page) throw FormatException("missing page");
            return at;
        });
    }
    void TearDown() override {
        // The root is switched back and the index reloaded before the folder goes, so later tests
        // do not see entries of deleted files.
        Templates::SetRoot(std::filesystem::path(TARVEL_SOURCE_DIR) / "resources");
        Resources::Reload();
        fs::remove_all(root_);
        EngineTest::TearDown();
    }

    // Replaces the whole index with the given entries and reloads. Files the entries refer to
    // should be written first, as the tests do.
    void WriteIndex(const nlohmann::json& entries) {
        WriteFile(root_ / "index.json", TextBytes(nlohmann::json{{"entries", entries}}.dump()));
        Resources::Reload();
    }

    fs::path root_;
};

TEST_F(ResourcesTest, IndexResolvesFilesAndFoldersByType) {
    WriteFile(root_ / "templates/ui/back.json", TextBytes(R"({"children": [{"name": "Cover"}]})"));
    // Written before a.png, so the order checked below is not simply that of creation.
    WriteFile(root_ / "tex/story/b.png", Png(2, 1, {0, 0, 255, 255}));
    WriteFile(root_ / "tex/story/a.png", Png(1, 1, {255, 0, 0, 255}));
    WriteFile(root_ / "tex/story/deeper/c.png", Png(3, 3, {0, 255, 0, 255}));
    // Lies in a listed folder but lacks the extension that its entry asks for.
    WriteFile(root_ / "tex/story/notes.txt", TextBytes("not listed"));
    WriteFile(root_ / "data/shop.bytes", TextBytes("\x01\x02"));
    WriteFile(root_ / "audio/tap.wav", TextBytes("RIFF"));
    // An entry names either one file or a folder with an extension. A folder entry yields one
    // asset per matching file at any depth, named by the entry, the relative path and no
    // extension: tex/story/deeper/c.png becomes Textures/Story/deeper/c.
    WriteIndex({
        {{"name", "Prefabs/Overlay/back"},
         {"type", "template"},
         {"file", "templates/ui/back.json"}},
        {{"name", "Textures/Story"},
         {"type", "texture"},
         {"folder", "tex/story"},
         {"extension", ".png"}},
        {{"name", "Data"}, {"type", "bytes"}, {"folder", "data"}, {"extension", ".bytes"}},
        {{"name", "Audio/se_tap"},
         {"type", "audio"},
         {"file", "audio/tap.wav"},
         {"meta", {{"length", 0.25}}}},
    });

    auto back = Resources::Load<Template>("Prefabs/Overlay/back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Roots().front().name, "back");  // an unnamed root takes the entry's name
    EXPECT_EQ(Resources::Load<Template>("Prefabs/Overlay/back"), back);  // kept, not decoded again
    EXPECT_EQ(back->Instantiate()->Find("Cover")->Name(), "Cover");

    // A name that is a folder prefix collects what lies below it, subfolders included, in the
    // order of the names.
    auto textures = Resources::LoadAll<Texture>("Textures/Story");
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures[0]->Name(), "a");
    EXPECT_EQ(textures[1]->Name(), "b");
    EXPECT_EQ(textures[2]->Name(), "c");
    EXPECT_EQ(Resources::Load<Texture>("Textures/Story/deeper/c")->Width(), 3);
    EXPECT_FALSE(Resources::Exists("Textures/Story/notes"));

    // The pointers returned here and in the next line are temporaries, so nothing but the source
    // holds these two assets when unloading comes.
    EXPECT_EQ(Resources::Load<TextAsset>("Data/shop")->bytes, (AssetBytes{1, 2}));
    EXPECT_EQ(Resources::Load<TestClip>("Audio/se_tap")->length, 0.25);
    // The wrong type finds nothing; so does an unlisted name.
    EXPECT_EQ(Resources::Load<Texture>("Data/shop"), nullptr);
    EXPECT_EQ(Resources::Load<Template>("Prefabs/Overlay/front"), nullptr);

    // Only what nobody holds is released.
    auto kept = textures[0];
    // Drops b and c, while a stays held through the separate pointer.
    textures.clear();
    back.reset();
    EXPECT_EQ(Resources::UnloadUnused(), 5u);  // the template, two textures, shop, clip
    EXPECT_EQ(Resources::BuiltIn().LoadedCount(), 1u);
    // The held texture is still the one the source hands out; it was not decoded a second time.
    EXPECT_EQ(Resources::Load<Texture>("Textures/Story/a"), kept);
}

TEST_F(ResourcesTest, RefusedNamesNeverReachTheFileSystem) {
    // A real file directly under the root, but outside the one folder that the index lists.
    WriteFile(root_ / "secret.json", TextBytes(R"({"name": "Secret"})"));
    WriteIndex({{{"name", "Prefabs"},
                 {"type", "template"},
                 {"folder", "templates"},
                 {"extension", ".json"}}});
    // Malformed names throw, both for loading and for a mere existence check, whereas a
    // well-formed unknown name gives null.
    for (const char* name : {"", "../secret", "Prefabs/../secret", "/etc/passwd", "Prefabs\\x",
                             "Prefabs//x", "./Prefabs", "Prefabs/", "C:evil"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Resources::Load<Template>(name), ArgumentException);
        EXPECT_THROW(Resources::Exists(name), ArgumentException);
    }
    // Well formed but unlisted: null, although secret.json exists under the root.
    EXPECT_EQ(Resources::Load<Template>("secret"), nullptr);
}

TEST_F(ResourcesTest, BadIndexEntriesAndBadDataAreLoggedNotFatal) {
    // The entry is valid and only the bytes are bad, so the failure shows at load time, as null
    // and a logged error that names the asset.
    WriteFile(root_ / "tex/broken.png", TextBytes("not a png"));
    WriteIndex({{{"name", "Textures/broken"}, {"type", "texture"}, {"file", "tex/broken.png"}}});
    EXPECT_EQ(Resources::Load<Texture>("Textures/broken"), nullptr);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "Textures/broken"));

    // One fault each: a file path leaving the root, a type nobody registered, and an asset name
    // with a parent step.
    for (const auto& bad :
         {nlohmann::json{{"name", "X"}, {"type", "texture"}, {"file", "../x.png"}},
          nlohmann::json{{"name", "X"}, {"type", "movie"}, {"file", "x"}},
          nlohmann::json{{"name", "../X"}, {"type", "bytes"}, {"file", "x"}}}) {
        // Without this, a message from the previous turn could satisfy the check below.
        log_.Clear();
        WriteIndex({bad});
        EXPECT_EQ(Resources::BuiltIn().EntryCount(), 0u);
        EXPECT_TRUE(log_.Contains(LogLevel::Error, "resource index"));
    }
}

TEST_F(ResourcesTest, ATextureLoadedAgainFromANewBundleIsItsOwnWithTheSamePixels) {
    // Two bundles with the same picture under other names, opened in turn as
    // scenes are: each load gets a texture of its own (named as its entry),
    // and writing one leaves the other and later loads as decoded.
    for (const char* name : {"first", "second"}) {
        BundleWriter w;
        w.Add("texture", std::string("Art/") + name, Png(3, 2, {10, 20, 30, 255}));
        w.Write((root_ / (std::string(name) + ".bundle")).string());
    }
    auto a = Bundle::Open(root_ / "first.bundle");
    const auto first = a->Load<Texture>("Art/first");
    ASSERT_NE(first, nullptr);
    // A copy of the object, to show that later writes to other textures do not reach it through
    // shared pixels.
    const auto copy = std::make_shared<Texture>(*first);
    // The texture is still held here, so it has to outlive the bundle it came from.
    a->Unload();
    auto b = Bundle::Open(root_ / "second.bundle");
    const auto second = b->Load<Texture>("Art/second");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->Name(), "second");
    EXPECT_EQ(second->Data(), first->Data());
    // Two ways of writing are tried, by pixel and through the raw bytes. The first red byte
    // becomes 99 here and must stay 10 in the others.
    second->SetPixel32(1, 1, {255, 0, 0, 255});
    second->MutableData()[0] = 99;
    EXPECT_EQ(first->GetPixel32(1, 1), (Color32{10, 20, 30, 255}));
    EXPECT_EQ(copy->GetPixel32(1, 1), (Color32{10, 20, 30, 255}));
    EXPECT_EQ(first->Data()[0], 10);
    b->Unload();
    // The same file as before, whose earlier texture has since been written to. The new load must
    // show the pixels as decoded, not as changed.
    auto c = Bundle::Open(root_ / "second.bundle");
    const auto third = c->Load<Texture>("Art/second");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->Data(), copy->Data());
    third->Fill({1, 2, 3, 4});
    EXPECT_EQ(first->GetPixel32(0, 0), (Color32{10, 20, 30, 255}));
    c->Unload();
}

TEST_F(ResourcesTest, ATemplateReadAgainFromANewBundleIsParsedOnce) {
    // A scene bundle opened again on each return to its scene: the same name
    // and bytes give the template parsed the first time; other bytes or
    // another name are parsed for themselves.
    const auto scene = [](const char* sky) {
        // Mixes kinds of JSON values, so that the property comparison at the end covers signed,
        // unsigned and fractional numbers, non-ASCII text, null and nested lists. Only the second
        // root's name varies.
        return TextBytes(std::string(R"([{"name": "Ground", "components": [{"type": "T", "n": 3,
            "neg": -2, "f": 0.1, "big": 18446744073709551615, "s": "畑", "on": false,
            "none": null, "list": [1, [2.5, "x"], {"k": {}}]}]}, {"name": ")") +
                         sky + R"("}])");
    };
    // Packs one scene into a new bundle file and opens it. File names differ between calls, so a
    // template can be recognised by its scene path and bytes alone.
    auto open = [&](const char* file, const char* path, const AssetBytes& bytes) {
        BundleWriter w;
        w.AddScene(path, bytes);
        w.Write((root_ / file).string());
        return Bundle::Open(root_ / file);
    };
    auto a = open("a.bundle", "Scenes/Farm.scene", scene("Sky"));
    const auto first = a->Load<Template>("Scenes/Farm.scene");
    a->Unload();
    auto b = open("b.bundle", "Scenes/Farm.scene", scene("Sky"));
    // Same pointer, although the first bundle is already unloaded and this one is another file.
    EXPECT_EQ(b->Load<Template>("Scenes/Farm.scene"), first);
    b->Unload();
    auto c = open("c.bundle", "Scenes/Farm.scene", scene("Moon"));
    const auto changed = c->Load<Template>("Scenes/Farm.scene");
    // Same name but other bytes, so the earlier template must not be returned.
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed->Roots()[1].name, "Moon");
    c->Unload();
    auto d = open("d.bundle", "Scenes/Other.scene", scene("Sky"));
    const auto other = d->Load<Template>("Scenes/Other.scene");
    // Same bytes but another name: a shared template would report the wrong source name.
    EXPECT_NE(other, first);
    EXPECT_EQ(other->SourceName(), "Scenes/Other.scene");
    d->Unload();

    // A component reads its properties as they were written, kinds of
    // numbers included.
    const auto written = nlohmann::json::parse(scene("Sky"))[0]["components"][0];
    const auto read = first->Roots()[0].components.at(0).Properties();
    EXPECT_EQ(read, written);
    // Comparing JSON values treats numbers of different kinds as equal when their values match, so
    // the kinds are checked separately.
    EXPECT_TRUE(read["n"].is_number_unsigned());
    EXPECT_TRUE(read["neg"].is_number_integer());
    EXPECT_EQ(read["f"].get<double>(), 0.1);
    // The largest unsigned 64-bit value; it would not survive a detour through a double or a
    // signed integer.
    EXPECT_EQ(read["big"].get<std::uint64_t>(), 18446744073709551615u);
}

TEST_F(ResourcesTest, BundleRoundTripWithScenes) {
    BundleWriter w;
    w.Add("template", "Components/item", TextBytes(R"({"children": [{"name": "Icon"}]})"));
    w.Add("texture", "Slot/page", Png(4, 2, {1, 2, 3, 255}));
    // Refers to the texture by its entry name, which the atlas decoder then looks up in the same
    // bundle.
    w.Add("atlas", "Slot/Atlas", TextBytes(R"({"page": "Slot/page"})"));
    w.Add("audio", "se_tap", TextBytes("RIFF"), R"({"length": 1.5})");
    w.Add("bytes", "shop", TextBytes("table"));
    w.AddScene("Scenes/Farm.scene", TextBytes(R"([{"name": "Ground"}, {"name": "Sky"}])"));
    const fs::path file = root_ / "farm.bundle";
    w.Write(file.string());

    auto b = Bundle::Open(file);
    // Five added entries and the scene, which counts as an entry too.
    EXPECT_EQ(b->EntryCount(), 6u);
    EXPECT_EQ(b->ScenePaths(), std::vector<std::string>{"Scenes/Farm.scene"});
    EXPECT_EQ(b->Load<Template>("Components/item")->Roots().front().name, "item");
    auto atlas = b->Load<TestAtlas>("Slot/Atlas");
    ASSERT_NE(atlas, nullptr);
    // Pointer equality: the page loaded for the atlas and the one loaded directly are a single
    // texture.
    EXPECT_EQ(atlas->page, b->Load<Texture>("Slot/page"));
    EXPECT_EQ(atlas->page->GetPixel32(3, 1), (Color32{1, 2, 3, 255}));
    EXPECT_EQ(b->Load<TestClip>("se_tap")->length, 1.5);
    EXPECT_EQ(b->Load<TextAsset>("shop")->Text(), "table");
    EXPECT_EQ(b->LoadAll<Texture>().size(), 1u);

    // Opening the bundle has registered its scene under the short name, Farm for
    // Scenes/Farm.scene.
    ASSERT_TRUE(Scenes::IsRegistered("Farm"));
    Scene& farm = Scenes::Load("Farm");
    EXPECT_EQ(farm.RootCount(), 2u);
    EXPECT_NE(Engine::FindObject("Sky"), nullptr);

    // A weak pointer watches the page without holding it. The atlas must go as well, since it owns
    // a reference.
    std::weak_ptr<Texture> page = atlas->page;
    atlas.reset();
    b->Unload();
    EXPECT_TRUE(page.expired());
    EXPECT_EQ(b->LoadedCount(), 0u);
    EXPECT_FALSE(Scenes::IsRegistered("Farm"));
    // After Unload a load throws instead of returning null, so a closed bundle is not mistaken for
    // a missing entry.
    EXPECT_THROW(b->Load<Texture>("Slot/page"), InvalidOperationException);
}

TEST_F(ResourcesTest, BundleWithdrawsOnlyItsOwnSceneRegistration) {
    BundleWriter w;
    w.AddScene("Scenes/Top.scene", TextBytes(R"([{"name": "Title"}])"));
    auto b = Bundle::FromBytes(w.Bytes(), "top");
    // Takes over the name that the bundle registered. If Unload withdrew scenes by name alone, it
    // would remove this registration too.
    Scenes::Register("Top", [](Scene&) { Engine::CreateObject("BuiltInTitle"); });
    b->Unload();
    ASSERT_TRUE(Scenes::IsRegistered("Top"));
    Scenes::Load("Top");
    EXPECT_NE(Engine::FindObject("BuiltInTitle"), nullptr);
}

TEST_F(ResourcesTest, WriterRefusesBadEntries) {
    BundleWriter w;
    // An empty payload is allowed; the writer does not look at whether the bytes can be decoded.
    w.Add("bytes", "a", {});
    EXPECT_THROW(w.Add("bytes", "a", {}), ArgumentException);
    EXPECT_NO_THROW(w.Add("texture", "a", {}));  // same name, other type
    EXPECT_THROW(w.Add("bytes", "../a", {}), ArgumentException);
    EXPECT_THROW(w.Add("bytes", "/a", {}), ArgumentException);
    EXPECT_THROW(w.Add("bytes", "a\\b", {}), ArgumentException);
    EXPECT_THROW(w.Add("movie", "b", {}), ArgumentException);
    // Valid JSON, but metadata has to be an object.
    EXPECT_THROW(w.Add("bytes", "b", {}, "[1]"), ArgumentException);
    // The two accepted entries named a; a refused Add leaves nothing behind.
    EXPECT_EQ(w.EntryCount(), 2u);
}

// Raw bundle bytes, to make files the writer refuses to make.
struct RawBundle {
    struct E {
        std::string type, name, meta;
        // Relative to the start of data, not of the bundle, and written without any check.
        std::uint64_t offset, size;
    };
    std::vector<E> entries;
    std::vector<std::string> scenes;
    AssetBytes data;

    // Lays out the magic, the version, the counted entry table, the counted scene list and finally
    // the data. The reader expects exactly this order and these field widths, so a change of
    // format has to be made here too.
    AssetBytes Bytes() const {
        AssetBytes out(std::begin(Bundle::kMagic), std::end(Bundle::kMagic));
        // Appends the low n bytes of v, lowest first: 0x0102 in two bytes gives 02 01.
        auto u = [&](std::uint64_t v, int n) {
            for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        // Writes the length in n bytes and then the characters, without a terminator. The text
        // must be short enough for that field, for instance 255 bytes for a type.
        auto t = [&](const std::string& s, int n) {
            u(s.size(), n);
            out.insert(out.end(), s.begin(), s.end());
        };
        u(Bundle::kVersion, 4);
        u(entries.size(), 4);
        for (const auto& e : entries) {
            t(e.type, 1);
            t(e.name, 2);
            t(e.meta, 4);
            u(e.offset, 8);
            u(e.size, 8);
        }
        u(scenes.size(), 4);
        for (const auto& s : scenes) t(s, 2);
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

TEST_F(ResourcesTest, ReaderRefusesDamagedBundles) {
    BundleWriter w;
    w.Add("bytes", "a", TextBytes("hello"));
    w.AddScene("S.scene", TextBytes("[]"));
    const AssetBytes good = w.Bytes();
    ASSERT_NO_THROW(Bundle::FromBytes(good, "good"));
    // Every cut short of the header is refused.
    const std::size_t header = good.size() - 7;
    for (std::size_t n = 0; n < header; ++n)
        EXPECT_THROW(Bundle::FromBytes(AssetBytes(good.begin(), good.begin() + n), "cut"),
                     FormatException)
            << n;

    const AssetBytes data = TextBytes("hello");
    struct Case {
        const char* what;
        RawBundle raw;
    };
    // Each case breaks one rule. Past the end asks for 1 + 5 = 6 of 5 bytes. For the huge offset,
    // offset plus size wraps round to 0, so a plain comparison of the sum would accept it. The
    // last case names an existing entry that is not a scene.
    const Case cases[] = {
        {"parent name", {{{"bytes", "../a", "", 0, 5}}, {}, data}},
        {"absolute name", {{{"bytes", "/a", "", 0, 5}}, {}, data}},
        {"back-slash name", {{{"bytes", "a\\b", "", 0, 5}}, {}, data}},
        {"unknown type", {{{"movie", "a", "", 0, 5}}, {}, data}},
        {"twice", {{{"bytes", "a", "", 0, 5}, {"bytes", "a", "", 0, 5}}, {}, data}},
        {"past the end", {{{"bytes", "a", "", 1, 5}}, {}, data}},
        {"huge size", {{{"bytes", "a", "", 0, ~0ull}}, {}, data}},
        {"huge offset", {{{"bytes", "a", "", ~0ull, 1}}, {}, data}},
        {"meta not an object", {{{"bytes", "a", "7", 0, 5}}, {}, data}},
        {"scene without entry", {{{"bytes", "a", "", 0, 5}}, {"a"}, data}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(Bundle::FromBytes(c.raw.Bytes(), c.what), FormatException);
    }
    AssetBytes wrongMagic = good;
    wrongMagic[0] = 'X';
    EXPECT_THROW(Bundle::FromBytes(wrongMagic, "magic"), FormatException);
    // A file that cannot be opened is an I/O error, distinct from one with bad content.
    EXPECT_THROW(Bundle::Open(root_ / "missing.bundle"), IOException);
}

TEST_F(ResourcesTest, JsonEntriesOverTheCapAreRefused) {
    constexpr std::uint64_t kCap = Bundle::kMaxJsonEntryBytes;
    // Spaces alone are not a JSON document, yet the bundles at the cap open below: opening checks
    // the size and leaves parsing to the load.
    const AssetBytes big(kCap + 1, ' ');
    for (const char* type : {"template", "scene", "atlas"}) {
        SCOPED_TRACE(type);
        RawBundle over{{{type, "Big.scene", "", 0, kCap + 1}}, {}, big};
        try {
            Bundle::FromBytes(over.Bytes(), "big");
            ADD_FAILURE() << "opened";
        } catch (const FormatException& e) {
            // Other damage throws the same type, so the message has to show that the size was the
            // reason.
            EXPECT_NE(std::string(e.what()).find("is larger than"), std::string::npos) << e.what();
        }
        // At the cap it opens.
        RawBundle at{{{type, "Big.scene", "", 0, kCap}}, {}, big};
        EXPECT_NO_THROW(Bundle::FromBytes(at.Bytes(), "at"));
    }
    // Other entries may be larger.
    RawBundle bytes{{{"bytes", "blob", "", 0, kCap + 1}}, {}, big};
    EXPECT_NO_THROW(Bundle::FromBytes(bytes.Bytes(), "blob"));
}

// A source of PNG entries whose textures may take `bound` bytes of pixels.
class BoundedPngSource final : public AssetSource {
  public:
    // Names the entries t0, t1 and so on, in the order of the given images.
    BoundedPngSource(std::uint64_t bound, const std::vector<AssetBytes>& pngs)
        : AssetSource("bounded"), bound_(bound) {
        for (std::size_t i = 0; i < pngs.size(); ++i) {
            blobs_.push_back(std::make_shared<const AssetBytes>(pngs[i]));
            Entry e;
            e.name = "t" + std::to_string(i);
            e.type = "texture";
            // Used as an index into blobs_ rather than as a byte position; Read relies on this.
            e.offset = i;
            AddEntry(std::move(e));
        }
    }

  protected:
    // Passes the owning pointer along with the bytes, so the blob can be kept alive while it is in
    // use.
    Data Read(const Entry& e) const override { return {blobs_[e.offset], *blobs_[e.offset]}; }
    std::uint64_t MaxDecodedTextureBytes() const override { return bound_; }

  private:
    std::uint64_t bound_;
    std::vector<std::shared_ptr<const AssetBytes>> blobs_;
};

TEST_F(ResourcesTest, TexturesOfOneSourceStayWithinTheirPixelBound) {
    const AssetBytes small = Png(16, 16, {1, 2, 3, 255});  // 1 KiB of pixels
    // Its header claims 8192 x 8192 (256 MiB): refused before it is decoded.
    AssetBytes claimsHuge = small;
    // In a PNG the width starts at byte 16 and the height at byte 20, each in four bytes with the
    // highest first: 00 00 20 00 is 8192. The header checksum is left as it was, so the log check
    // below makes sure that the size caused the refusal.
    for (std::size_t at : {16u, 20u}) {
        claimsHuge[at] = 0, claimsHuge[at + 1] = 0, claimsHuge[at + 2] = 0x20,
        claimsHuge[at + 3] = 0;
    }
    // Room for exactly three of the small textures at 16 x 16 x 4 = 1024 bytes each.
    BoundedPngSource source(3 * 1024, {small, small, small, small, claimsHuge});
    auto a = source.Load<Texture>("t0");
    auto b = source.Load<Texture>("t1");
    auto c = source.Load<Texture>("t2");
    ASSERT_TRUE(a && b && c);
    LogCapture log;
    // A fourth would bring the total to 4096 bytes while the other three are still held.
    EXPECT_EQ(source.Load<Texture>("t3"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "beyond 3072 bytes"));
    // Released pixels make room again.
    c.reset();
    // Resetting the pointer is not enough, as the source keeps a reference of its own until this
    // call.
    source.ReleaseUnused();
    EXPECT_NE(source.Load<Texture>("t3"), nullptr);
    // The same message was logged for t3 and would otherwise satisfy the check for t4.
    log.Clear();
    EXPECT_EQ(source.Load<Texture>("t4"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "beyond 3072 bytes"));
    EXPECT_EQ(Bundle::kMaxDecodedTextureBytes, std::uint64_t{512} << 20);
}

}  // namespace
}  // namespace platform::engine::testing
