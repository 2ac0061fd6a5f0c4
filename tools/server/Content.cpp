// Content: the asset manifest, the next story chapter, the banner list and
// the content host's files.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "tools/server/ServerImpl.h"

namespace Tarvel::Server {

namespace {

bool ReadFileBytes(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

std::string GameServer::Impl::Manifest(Connection& c, const httplib::Request& req) {
    OptionalPlayer(c, req);
    const std::int64_t chapter = ParseInt(req.matches[1], "章番号");
    std::vector<::Data::Asset> out;
    for (const auto& e : tables.manifest) {
        if (e.chapter != 0 && e.chapter != chapter) continue;
        ::Data::Asset a = e.asset;
        a.Url = ContentBase() + "/" + e.asset.Url.str();
        out.push_back(std::move(a));
    }
    return Encode(MakeArray(std::move(out)));
}

std::string GameServer::Impl::NextChapter(Connection& c, const httplib::Request& req, const Bytes&,
                                          UserPtr) {
    const Player p = RequirePlayer(c, req);
    return Encode(OwnView(c, p));
}

std::string GameServer::Impl::ContentBase() const {
    return config.contentBase.empty() ? baseUrl : config.contentBase;
}

// Files of the content host, by a name of safe characters only.
void GameServer::Impl::ServeContent(const httplib::Request& req, httplib::Response& res) {
    const std::string rel = req.matches[1];
    std::string data;
    // Links are resolved and the file must still lie inside the content
    // folder: a link to anywhere else is not served.
    std::error_code ec;
    const fs::path file = contentRoot.empty() ? fs::path() : fs::canonical(contentRoot / rel, ec);
    const bool inside =
        std::mismatch(contentRoot.begin(), contentRoot.end(), file.begin(), file.end()).first ==
        contentRoot.end();
    if (contentRoot.empty() || ec || !inside || file == contentRoot ||
        !fs::is_regular_file(file, ec) || !ReadFileBytes(file, data)) {
        res.status = 404;
        res.set_content(ErrorBody(4, "通信エラー", "ファイルが見つかりません。"),
                        "application/json");
        return;
    }
    res.status = 200;
    res.set_content(data, rel.ends_with(".png") ? "image/png" : "application/octet-stream");
}

// The banner list names its pictures relative to the content host; the
// client gets full addresses.
void GameServer::Impl::LoadBanners() {
    std::string raw;
    if (config.contentFolder.empty() ||
        !ReadFileBytes(fs::path(config.contentFolder) / "banner/banners.bin", raw))
        return;
    auto list =
        MessagePackSerializer::Deserialize<Array<::Data::Banner>>(Bytes(raw.begin(), raw.end()));
    if (list)
        for (auto& b : *list)
            if (!b.Url.IsNullOrEmpty() && b.Url.str().rfind("https://", 0) != 0)
                b.Url = ContentBase() + "/" + b.Url.str();
    banners = Encode(list);
    hasBanners = true;
}

}  // namespace Tarvel::Server
