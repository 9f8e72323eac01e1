#include "crypt/encrypted_package.h"

#include "crypt/agile_encryption.h"
#include "crypt/compound_file.h"
#include "crypt/crypt_errors.h"
#include "crypt/crypto.h"
#include "crypt/standard_encryption.h"

#include <map>
#include <mutex>

namespace xl::crypt {

namespace {

constexpr uint64_t kMaxInfoSize = 1u << 20;

// A length-prefixed UTF-16 text padded to four bytes, as the data-space streams hold them.
void appendText(Bytes& out, std::string_view ascii)
{
    appendLe32(out, static_cast<uint32_t>(ascii.size() * 2));
    for (char c : ascii) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    while (out.size() % 4)
        out.push_back(0);
}

void appendVersion(Bytes& out)  // 1.0
{
    appendLe32(out, 1);
}

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The data-space streams that tell a reader the package went through the encryption transform.
std::vector<CompoundStream> dataSpaces()
{
    const std::string dir = "\x06" "DataSpaces";
    Bytes version;
    appendText(version, "Microsoft.Container.DataSpaces");
    appendVersion(version);  // reader
    appendVersion(version);  // updater
    appendVersion(version);  // writer

    Bytes entry;
    appendLe32(entry, 1);  // one reference component
    appendLe32(entry, 0);  // a stream
    appendText(entry, "EncryptedPackage");
    appendText(entry, "StrongEncryptionDataSpace");
    Bytes map;
    appendLe32(map, 8);  // header length
    appendLe32(map, 1);  // one entry
    appendLe32(map, static_cast<uint32_t>(entry.size() + 4));
    map.insert(map.end(), entry.begin(), entry.end());

    Bytes space;
    appendLe32(space, 8);  // header length
    appendLe32(space, 1);  // one transform
    appendText(space, "StrongEncryptionTransform");

    Bytes transform;
    Bytes id;
    appendText(id, "{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}");
    appendLe32(transform, static_cast<uint32_t>(8 + id.size()));  // the header up to the name
    appendLe32(transform, 1);                                      // a transform of the data
    transform.insert(transform.end(), id.begin(), id.end());
    appendText(transform, "Microsoft.Container.EncryptionTransform");
    appendVersion(transform);
    appendVersion(transform);
    appendVersion(transform);
    appendLe32(transform, 0);  // no encryption name
    appendLe32(transform, 0);  // block size
    appendLe32(transform, 0);  // cipher mode
    appendLe32(transform, 4);  // reserved

    return {{dir + "/Version", text(version)},
            {dir + "/DataSpaceMap", text(map)},
            {dir + "/DataSpaceInfo/StrongEncryptionDataSpace", text(space)},
            {dir + "/TransformInfo/StrongEncryptionTransform/\x06Primary", text(transform)}};
}

std::mutex keysMutex;
std::map<std::string, std::weak_ptr<const BookKey>> rememberedKeys;  // by file path

std::shared_ptr<const PasswordKey> rememberedKey(const std::string& path)
{
    std::lock_guard lock(keysMutex);
    auto it = rememberedKeys.find(path);
    return it == rememberedKeys.end() ? nullptr : std::dynamic_pointer_cast<const PasswordKey>(it->second.lock());
}

// Whether a stream's name, as a compound file's directory spells it (UTF-16), is among the bytes.
bool namesInFile(std::string_view fileBytes, std::string_view name)
{
    std::string wide;
    for (char c : name) {
        wide += c;
        wide += '\0';
    }
    return fileBytes.find(wide) != std::string_view::npos;
}

OpenedPackage open(std::string_view fileBytes, const std::string& password, const std::string& file)
{
    CompoundFileReader cf(fileBytes);
    const auto info = cf.read("EncryptionInfo", kMaxInfoSize);
    const auto stream = cf.read("EncryptedPackage", fileBytes.size());
    if (!info && !stream) {
        // The encrypted streams' names without a directory that leads to them: damaged.
        if (namesInFile(fileBytes, "EncryptionInfo") || namesInFile(fileBytes, "EncryptedPackage"))
            unusable("is damaged: the directory of its compound file does not lead to its encrypted streams");
        unusable("is in the older binary workbook format, which this program does not read");
    }
    if (!info)
        unusable("is an encrypted file without its EncryptionInfo stream");
    if (!stream)
        unusable("is an encrypted file without its EncryptedPackage stream");
    if (info->size() < 4)
        unusable("has an EncryptionInfo stream that is cut short");
    const auto* v = reinterpret_cast<const uint8_t*>(info->data());
    const unsigned major = v[0] | v[1] << 8, minor = v[2] | v[3] << 8;
    OpenedPackage out;
    if (major == 4 && minor == 4) {
        const auto known = password.empty() ? rememberedKey(file) : nullptr;
        auto d = decryptAgile(*info, *stream, password, known.get());
        out.package = std::move(d.package);
        out.key = std::move(d.key);
    } else if (isStandardInfo(*info)) {
        out.package = decryptStandard(*info, *stream, password);
        out.key = makePasswordKey(password);
    } else if ((major == 3 || major == 4) && minor == 3) {
        unusable("uses an extensible encryption, which this program does not read");
    } else {
        unusable("uses an encryption version (" + std::to_string(major) + "." + std::to_string(minor) +
                 ") this program does not know");
    }
    return out;
}

}  // namespace

OpenedPackage openEncryptedPackage(std::string_view fileBytes, const std::string& password, const std::string& file)
{
    try {
        return open(fileBytes, password, file);
    } catch (const xlsx::XlsxError& e) {
        throw xlsx::XlsxError(e.kind(), "'" + file + "' " + e.what());
    }
}

std::string sealPackage(std::string_view package, const BookKey& key)
{
    const auto* k = dynamic_cast<const PasswordKey*>(&key);
    if (!k)
        unusable("cannot be encrypted: the book's key is not a password key");
    Encrypted e = encryptAgile(package, *k);
    auto streams = dataSpaces();
    streams.push_back({"EncryptionInfo", std::move(e.info)});
    streams.push_back({"EncryptedPackage", std::move(e.stream)});
    return writeCompoundFile(streams);
}

std::shared_ptr<const BookKey> keyForPassword(const std::string& password) { return makePasswordKey(password); }

void rememberKey(const std::string& path, const std::shared_ptr<const BookKey>& key)
{
    std::lock_guard lock(keysMutex);
    std::erase_if(rememberedKeys, [](const auto& entry) { return entry.second.expired(); });
    if (key)
        rememberedKeys[path] = key;
    else
        rememberedKeys.erase(path);
}

}  // namespace xl::crypt
