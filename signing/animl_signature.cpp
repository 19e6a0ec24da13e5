#include "signing/animl_signature.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

#include "common/atomic_file.h"
#include "records/animl_audit.h"
#include "signing/openssl_handles.h"
#include "units/timestamp.h"

namespace marvane {

namespace {

constexpr const char* kDsigNamespace = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kPropertiesType = "http://www.w3.org/2000/09/xmldsig#SignatureProperties";
// What the document's reference leaves out: the signatures and the signings' audit entries.
constexpr const char* kLeftOut =
    "/a:AnIML/a:SignatureSet | /a:AnIML/a:AuditTrailEntrySet/a:AuditTrailEntry[a:Action='signed']";
constexpr std::uintmax_t kMaxDocumentBytes = std::uintmax_t{2000} << 20;  // libxml2 takes an int's length

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

std::string SignatureId(int k) { return "signature-" + std::to_string(k); }
std::string ValueId(int k) { return SignatureId(k) + "-value"; }
std::string PropertiesId(int k) { return SignatureId(k) + "-properties"; }

// --- The libraries -----------------------------------------------------------------

// The last error xmlsec reported, in place of its printing on standard error.
thread_local std::string lastXmlSecError;

void KeepXmlSecError(const char* file, int line, const char* func, const char* errorObject, const char* errorSubject,
                     int reason, const char* msg) {
  (void)file;
  (void)line;
  (void)func;
  (void)errorObject;
  (void)errorSubject;
  (void)reason;
  if (msg != nullptr && lastXmlSecError.empty()) lastXmlSecError = msg;
}

void QuietXml(void*, const char*, ...) {}

// libxml2 and xmlsec set up once for the process; "" or why they could not be.
const std::string& LibrariesReady() {
  static const std::string failure = []() -> std::string {
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, QuietXml);
    if (xmlSecInit() < 0) return "the XML security library could not be started";
    if (xmlSecCheckVersion() != 1) return "the XML security library is not of the version built against";
    if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
      return "the XML security library's OpenSSL part could not be started";
    xmlSecErrorsSetCallback(KeepXmlSecError);
    return "";
  }();
  return failure;
}

struct FreeDoc {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, FreeDoc>;
struct FreeDsigCtx {
  void operator()(xmlSecDSigCtx* ctx) const { xmlSecDSigCtxDestroy(ctx); }
};
using DsigCtxPtr = std::unique_ptr<xmlSecDSigCtx, FreeDsigCtx>;

// --- The document ------------------------------------------------------------------

bool IsElement(const xmlNode* node, const char* ns, const char* name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::vector<xmlNode*> Children(const xmlNode* node, const char* ns, const char* name) {
  std::vector<xmlNode*> found;
  for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (IsElement(c, ns, name)) found.push_back(c);
  return found;
}

xmlNode* Child(const xmlNode* node, const char* ns, const char* name) {
  for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (IsElement(c, ns, name)) return c;
  return nullptr;
}

std::string Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetNoNsProp(node, X(name));
  std::string text = Text(value);
  xmlFree(value);
  return text;
}

std::string Content(const xmlNode* node) {
  if (node == nullptr) return "";
  xmlChar* value = xmlNodeGetContent(node);
  std::string text = Text(value);
  xmlFree(value);
  return text;
}

struct Parsed {
  DocPtr doc;
  std::string error;
};

// The text as an AnIML document: well-formed, no document type declaration (which could
// declare entities or which attributes are IDs), nothing fetched, the AnIML root.
Parsed ParseAnIML(std::string_view text) {
  Parsed out;
  if (text.size() > kMaxDocumentBytes) {
    out.error = "it is larger than this program reads";
    return out;
  }
  xmlResetLastError();
  out.doc.reset(xmlReadMemory(text.data(), static_cast<int>(text.size()), "results.animl", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE));
  if (!out.doc) {
    const xmlError* error = xmlGetLastError();
    std::string message = error && error->message ? error->message : "it is not XML";
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
    out.error = error ? "line " + std::to_string(error->line) + ": " + message : message;
    return out;
  }
  if (out.doc->intSubset != nullptr || out.doc->extSubset != nullptr) {
    out.doc.reset();
    out.error = "it carries a document type declaration, which an AnIML document does not";
    return out;
  }
  if (!IsElement(xmlDocGetRootElement(out.doc.get()), kAnimlNamespace, "AnIML")) {
    out.doc.reset();
    out.error = "its root is not AnIML's";
  }
  return out;
}

// Makes every Id attribute under node known as an ID, so that "#signature-1-value"
// finds its element; "" or the Id given twice.
std::string RegisterIds(xmlDoc* doc, xmlNode* node) {
  for (xmlNode* c = node; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (xmlAttr* id = xmlHasProp(c, X("Id")); id != nullptr && id->ns == nullptr) {
      xmlChar* value = xmlNodeListGetString(doc, id->children, 1);
      const std::string text = Text(value);
      xmlAttr* known = xmlGetID(doc, value);
      if (known == nullptr) {
        xmlAddID(nullptr, doc, value, id);
      } else if (known != id) {
        xmlFree(value);
        return "two elements carry the Id " + text;
      }
      xmlFree(value);
    }
    if (std::string twice = RegisterIds(doc, c->children); !twice.empty()) return twice;
  }
  return "";
}

// The Signature element under the XML-DSig name (to sign or check it) or AnIML's (as it
// is stored): only its namespace changes, to one in scope.
bool NameSignature(xmlDoc* doc, xmlNode* signature, const char* ns) {
  xmlNs* found = xmlSearchNsByHref(doc, signature, X(ns));
  if (found == nullptr) return false;
  signature->ns = found;
  return true;
}

// The text of an element with an AuditTrailEntry's children, as the records take it.
AnimlAuditEntry ReadEntry(const xmlNode* node) {
  AnimlAuditEntry entry;
  entry.timestamp = Content(Child(node, kAnimlNamespace, "Timestamp"));
  const xmlNode* author = Child(node, kAnimlNamespace, "Author");
  entry.authorName = Content(Child(author, kAnimlNamespace, "Name"));
  entry.authorRole = Content(Child(author, kAnimlNamespace, "Role"));
  const xmlNode* software = Child(node, kAnimlNamespace, "Software");
  entry.softwareName = Content(Child(software, kAnimlNamespace, "Name"));
  entry.softwareVersion = Content(Child(software, kAnimlNamespace, "Version"));
  entry.action = ParseAnimlAction(Content(Child(node, kAnimlNamespace, "Action"))).value_or(AnimlAction::Read);
  entry.reason = Content(Child(node, kAnimlNamespace, "Reason"));
  entry.comment = Content(Child(node, kAnimlNamespace, "Comment"));
  return entry;
}

bool IsSigning(const xmlNode* entry) { return Content(Child(entry, kAnimlNamespace, "Action")) == "signed"; }

// The entry parsed into place as the last child of parent, in parent's namespaces.
bool AppendEntry(xmlNode* parent, const AnimlAuditEntry& entry) {
  const std::string text = AnimlAuditEntryXml(entry);
  xmlNode* list = nullptr;
  if (xmlParseInNodeContext(parent, text.data(), static_cast<int>(text.size()), XML_PARSE_NONET, &list) != XML_ERR_OK ||
      list == nullptr) {
    xmlFreeNodeList(list);
    return false;
  }
  xmlAddChildList(parent, list);
  return true;
}

// The ds:Signature of the k-th signature, with the references of one that follows
// k - 1 others, its method by the key's kind, KeyInfo for the certificate and the
// properties' place; not in the document yet. properties gets the ds:SignatureProperty
// that the audit entry goes into.
xmlNode* SignatureTemplate(xmlDoc* doc, int k, const std::string& keyKind, xmlNode** properties) {
  const xmlSecTransformId method = keyKind == "ECDSA" ? xmlSecTransformEcdsaSha256Id : xmlSecTransformRsaSha256Id;
  const std::string id = SignatureId(k);
  xmlNode* signature = xmlSecTmplSignatureCreateNsPref(doc, xmlSecTransformExclC14NId, method, X(id.c_str()), X("ds"));
  if (signature == nullptr) return nullptr;
  const auto fail = [&] {
    xmlFreeNode(signature);
    return nullptr;
  };
  xmlNode* value = xmlSecFindChild(signature, X("SignatureValue"), xmlSecDSigNs);
  if (value == nullptr || xmlSetProp(value, X("Id"), X(ValueId(k).c_str())) == nullptr) return fail();

  xmlNode* whole = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha256Id, nullptr, X(""), nullptr);
  xmlNode* filter = whole ? xmlSecTmplReferenceAddTransform(whole, xmlSecTransformXPath2Id) : nullptr;
  const xmlChar* namespaces[] = {X("a"), X(kAnimlNamespace), nullptr};
  if (filter == nullptr || xmlSecTmplTransformAddXPath2(filter, X("subtract"), X(kLeftOut), namespaces) < 0 ||
      xmlSecTmplReferenceAddTransform(whole, xmlSecTransformExclC14NId) == nullptr)
    return fail();
  const auto reference = [&](const std::string& uri, const char* type) {
    xmlNode* ref = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha256Id, nullptr, X(("#" + uri).c_str()),
                                                   type ? X(type) : nullptr);
    return ref != nullptr && xmlSecTmplReferenceAddTransform(ref, xmlSecTransformExclC14NId) != nullptr;
  };
  if (!reference(PropertiesId(k), kPropertiesType)) return fail();
  for (int earlier = 1; earlier < k; ++earlier)
    if (!reference(ValueId(earlier), nullptr) || !reference(PropertiesId(earlier), kPropertiesType)) return fail();

  xmlNode* keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
  xmlNode* x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
  if (x509 == nullptr || xmlSecTmplX509DataAddCertificate(x509) == nullptr) return fail();

  xmlNode* object = xmlSecTmplSignatureAddObject(signature, nullptr, nullptr, nullptr);
  xmlNs* ds = signature->ns;
  xmlNode* set = object ? xmlNewChild(object, ds, X("SignatureProperties"), nullptr) : nullptr;
  xmlNode* property = set ? xmlNewChild(set, ds, X("SignatureProperty"), nullptr) : nullptr;
  if (property == nullptr || xmlSetProp(set, X("Id"), X(PropertiesId(k).c_str())) == nullptr ||
      xmlSetProp(property, X("Target"), X(("#" + id).c_str())) == nullptr)
    return fail();
  *properties = property;
  return signature;
}

// True when two element trees are alike: names, namespaces, attributes and text, the
// text of DigestValue aside (it is what a check computes) and white space between
// elements aside.
bool AlikeBut(const xmlNode* a, const xmlNode* b, const char* ignoredText) {
  const auto nextElementOrText = [](const xmlNode* n) {
    while (n && n->type != XML_ELEMENT_NODE &&
           !(n->type == XML_TEXT_NODE && !std::string(Text(n->content)).empty() &&
             Text(n->content).find_first_not_of(" \t\r\n") != std::string::npos))
      n = n->next;
    return n;
  };
  if (a->type != b->type) return false;
  if (a->type == XML_TEXT_NODE) return Text(a->content) == Text(b->content);
  if (!xmlStrEqual(a->name, b->name) || !a->ns || !b->ns || !xmlStrEqual(a->ns->href, b->ns->href)) return false;
  // Attributes, in any order (canonical forms sort them).
  const auto value = [](const xmlNode* node, const xmlAttr* attr) {
    xmlChar* text = xmlNodeListGetString(node->doc, attr->children, 1);
    std::string out = Text(text);
    xmlFree(text);
    return out;
  };
  int count = 0;
  for (const xmlAttr* x = a->properties; x; x = x->next, ++count) {
    const xmlAttr* y = b->properties;
    while (y && !(xmlStrEqual(x->name, y->name) && (x->ns == nullptr) == (y->ns == nullptr) &&
                  (x->ns == nullptr || xmlStrEqual(x->ns->href, y->ns->href))))
      y = y->next;
    if (y == nullptr || value(a, x) != value(b, y)) return false;
  }
  for (const xmlAttr* y = b->properties; y; y = y->next) --count;
  if (count != 0) return false;
  if (xmlStrEqual(a->name, X(ignoredText))) return true;
  const xmlNode* p = nextElementOrText(a->children);
  const xmlNode* q = nextElementOrText(b->children);
  for (; p && q; p = nextElementOrText(p->next), q = nextElementOrText(q->next))
    if (!AlikeBut(p, q, ignoredText)) return false;
  return p == nullptr && q == nullptr;
}

// The certificate in a signature's KeyInfo: exactly one, DER in base64.
std::unique_ptr<Certificate> SignersCertificate(const xmlNode* signature) {
  const xmlNode* x509 = Child(Child(signature, kDsigNamespace, "KeyInfo"), kDsigNamespace, "X509Data");
  const std::vector<xmlNode*> certs = Children(x509, kDsigNamespace, "X509Certificate");
  if (certs.size() != 1) return nullptr;
  std::string base64 = Content(certs[0]);
  std::vector<std::uint8_t> der(base64.size());
  xmlSecSize size = 0;
  if (xmlSecBase64Decode_ex(X(base64.c_str()), der.data(), static_cast<xmlSecSize>(der.size()), &size) < 0 || size == 0)
    return nullptr;
  der.resize(static_cast<std::size_t>(size));
  return Certificate::FromDer(der);
}

// An xmlsec key whose value is pkey, which it takes over (freed also when it fails).
xmlSecKeyPtr KeyOf(EVP_PKEY* pkey) {
  xmlSecKeyDataPtr value = pkey ? xmlSecOpenSSLEvpKeyAdopt(pkey) : nullptr;
  if (value == nullptr) {
    EVP_PKEY_free(pkey);
    return nullptr;
  }
  xmlSecKeyPtr key = xmlSecKeyCreate();
  if (key == nullptr || xmlSecKeySetValue(key, value) < 0) {
    xmlSecKeyDataDestroy(value);
    if (key) xmlSecKeyDestroy(key);
    return nullptr;
  }
  return key;
}

// The key of a certificate's public key, to check a signature.
xmlSecKeyPtr PublicKey(const Certificate& cert) { return KeyOf(X509_get_pubkey(cert.handle().cert.get())); }

// A signing key with its certificate, which xmlsec writes into KeyInfo.
xmlSecKeyPtr PrivateKey(const SigningKey& signer) {
  EVP_PKEY* pkey = signer.handle().key.get();
  if (EVP_PKEY_up_ref(pkey) != 1) return nullptr;
  xmlSecKeyPtr key = KeyOf(pkey);
  if (key == nullptr) return nullptr;
  xmlSecKeyDataPtr x509 = xmlSecKeyDataCreate(xmlSecOpenSSLKeyDataX509Id);
  X509* cert = signer.certificate().handle().cert.get();
  X509* forKey = X509_dup(cert);
  X509* forList = X509_dup(cert);
  // Each adopt takes its certificate over when it succeeds.
  const bool keyCert = x509 && forKey && xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, forKey) >= 0;
  if (!keyCert) X509_free(forKey);
  const bool listed = keyCert && forList && xmlSecOpenSSLKeyDataX509AdoptCert(x509, forList) >= 0;
  if (!listed) X509_free(forList);
  if (!listed || xmlSecKeyAdoptData(key, x509) < 0) {
    if (x509) xmlSecKeyDataDestroy(x509);
    xmlSecKeyDestroy(key);
    return nullptr;
  }
  return key;
}

DsigCtxPtr NewContext(xmlSecKeyPtr key) {
  DsigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
  if (!ctx) {
    if (key) xmlSecKeyDestroy(key);
    return ctx;
  }
  ctx->signKey = key;
  // References point into the document only: nothing is fetched from outside.
  ctx->enabledReferenceUris =
      static_cast<xmlSecTransformUriType>(xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument);
  return ctx;
}

// What the first reference that failed says of the record; "" when none did.
std::string ReferenceFailure(xmlSecDSigCtx* ctx) {
  const xmlSecSize count = xmlSecPtrListGetSize(&ctx->signedInfoReferences);
  for (xmlSecSize i = 0; i < count; ++i) {
    auto* ref = static_cast<xmlSecDSigReferenceCtxPtr>(xmlSecPtrListGetItem(&ctx->signedInfoReferences, i));
    if (ref == nullptr || ref->status == xmlSecDSigStatusSucceeded) continue;
    if (i == 0) return "the document was changed after it was signed";
    if (i == 1) return "its properties (printed name, meaning, time, reason) were changed after it was signed";
    const int earlier = static_cast<int>((i - 2) / 2) + 1;
    return "signature " + std::to_string(earlier) + ", which it countersigns, was changed after it was signed";
  }
  return "";
}

// The signings of the signatures as read, for the audit trail's check.
struct Read {
  SignatureCheck check;
  Signer signer;
  AnimlAuditEntry entry;
  bool hasEntry = false;
};

// Checks the k-th signature (stored under AnIML's name); earlier holds the signers of the
// valid ones before it.
Read CheckSignature(xmlDoc* doc, xmlNode* signature, int k, const std::vector<Signer>& earlier,
                    const TrustAnchors& anchors, const SigningRules& rules) {
  Read out;
  SignatureCheck& check = out.check;
  check.number = k;
  const auto invalid = [&](std::string why) {
    check.valid = false;
    check.why = std::move(why);
    return out;
  };
  // What it says of itself.
  const xmlNode* property = nullptr;
  for (const xmlNode* object : Children(signature, kDsigNamespace, "Object"))
    for (const xmlNode* set : Children(object, kDsigNamespace, "SignatureProperties"))
      if (Attribute(set, "Id") == PropertiesId(k))
        for (const xmlNode* p : Children(set, kDsigNamespace, "SignatureProperty"))
          if (Attribute(p, "Target") == "#" + SignatureId(k)) property = p;
  const xmlNode* entryNode = Child(property, kAnimlNamespace, "AuditTrailEntry");
  if (entryNode != nullptr) {
    out.entry = ReadEntry(entryNode);
    out.hasEntry = true;
    check.printedName = out.entry.authorName;
    check.meaning = out.entry.comment;
    check.time = out.entry.timestamp;
    check.reason = out.entry.reason;
  }
  const std::unique_ptr<Certificate> cert = SignersCertificate(signature);
  if (cert) check.printedName = cert->PrintedName();

  if (Attribute(signature, "Id") != SignatureId(k))
    return invalid("it stands in place " + std::to_string(k) + " of the signatures but is not numbered so");
  if (entryNode == nullptr) return invalid("it holds no signed properties (printed name, meaning, time)");
  if (!cert) return invalid("it carries no certificate of its signer, or one that cannot be read");
  // It must sign what this program signs, no more and no less.
  {
    DocPtr scratch(xmlNewDoc(X("1.0")));
    xmlNode* ignored = nullptr;
    xmlNode* expected = SignatureTemplate(scratch.get(), k, cert->KeyKind(), &ignored);
    if (expected == nullptr) return invalid("it could not be checked");
    xmlDocSetRootElement(scratch.get(), expected);
    const xmlNode* actualInfo = Child(signature, kDsigNamespace, "SignedInfo");
    const xmlNode* expectedInfo = Child(expected, kDsigNamespace, "SignedInfo");
    if (actualInfo == nullptr || !AlikeBut(actualInfo, expectedInfo, "DigestValue"))
      return invalid(
          "it does not sign what this program signs: the whole document, its own properties and the signatures "
          "before it");
  }
  const std::optional<std::int64_t> moment = ParseTimestamp(out.entry.timestamp);
  if (!moment) return invalid("its time cannot be read");

  // The digests and the signature's value, under the XML-DSig name.
  if (!NameSignature(doc, signature, kDsigNamespace)) return invalid("it declares no XML-DSig namespace");
  lastXmlSecError.clear();
  DsigCtxPtr ctx = NewContext(PublicKey(*cert));
  const int verified = ctx && ctx->signKey ? xmlSecDSigCtxVerify(ctx.get(), signature) : -1;
  NameSignature(doc, signature, kAnimlNamespace);
  if (verified < 0) return invalid("it could not be checked" + (lastXmlSecError.empty() ? "" : ": " + lastXmlSecError));
  if (ctx->status != xmlSecDSigStatusSucceeded) {
    const std::string failed = ReferenceFailure(ctx.get());
    return invalid(failed.empty() ? "its signature value does not match its signer's key" : failed);
  }

  // Its signer, when it was signed.
  if (const std::string refusal = cert->Refusal(anchors, *moment); !refusal.empty()) return invalid(refusal);
  const std::optional<SignatureMeaning> meaning = ParseMeaning(out.entry.comment);
  if (out.entry.action != AnimlAction::Signed || !meaning)
    return invalid("its properties name no signing with one of the meanings " + MeaningChoices());
  if (out.entry.authorName != cert->PrintedName())
    return invalid("its printed name \"" + out.entry.authorName + "\" is not its certificate's, \"" +
                   cert->PrintedName() + "\"");
  if (out.entry.authorRole != MeaningRole(*meaning))
    return invalid("its role \"" + out.entry.authorRole + "\" is not that of \"" + out.entry.comment + "\"");
  out.signer = Signer{cert->Subject(), cert->PrintedName(), *meaning};
  if (std::string refusal = RefusalToSign(earlier, out.signer, rules); !refusal.empty()) return invalid(refusal);
  check.valid = true;
  return out;
}

struct Checked {
  Verification verification;
  std::vector<Signer> signers;  // of the valid signatures
};

Checked CheckDocument(xmlDoc* doc, const TrustAnchors& anchors, const SigningRules& rules) {
  Checked out;
  Verification& v = out.verification;
  v.read = true;
  xmlNode* root = xmlDocGetRootElement(doc);
  xmlNode* set = Child(root, kAnimlNamespace, "SignatureSet");
  if (set == nullptr) return out;
  if (std::string twice = RegisterIds(doc, set); !twice.empty()) v.problems.push_back("The signatures: " + twice + ".");
  std::vector<AnimlAuditEntry> signedEntries;
  int k = 0;
  for (xmlNode* c = set->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    ++k;
    if (!IsElement(c, kAnimlNamespace, "Signature")) {
      SignatureCheck check;
      check.number = k;
      check.why = IsElement(c, kDsigNamespace, "Signature") ? "it is stored under the XML-DSig name, not under AnIML's"
                                                            : "it is not a signature";
      v.signatures.push_back(check);
      continue;
    }
    Read read = CheckSignature(doc, c, k, out.signers, anchors, rules);
    if (read.check.valid) out.signers.push_back(read.signer);
    if (read.hasEntry) signedEntries.push_back(read.entry);
    v.signatures.push_back(read.check);
  }
  // Every signing in the audit trail is one of the signatures', and each of theirs is there.
  std::vector<AnimlAuditEntry> trail;
  for (const xmlNode* entry :
       Children(Child(root, kAnimlNamespace, "AuditTrailEntrySet"), kAnimlNamespace, "AuditTrailEntry"))
    if (IsSigning(entry)) trail.push_back(ReadEntry(entry));
  for (const AnimlAuditEntry& entry : trail) {
    const auto found = std::find(signedEntries.begin(), signedEntries.end(), entry);
    if (found == signedEntries.end()) {
      v.problems.push_back("The audit trail records a signing that no signature holds: " + entry.comment + " " +
                           entry.authorName + " at " + entry.timestamp + ".");
    } else {
      signedEntries.erase(found);
    }
  }
  for (const AnimlAuditEntry& entry : signedEntries)
    v.problems.push_back("The audit trail lacks the signing " + entry.comment + " " + entry.authorName + " at " +
                         entry.timestamp + ".");
  return out;
}

std::string Serialized(xmlDoc* doc) {
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc, &bytes, &size, "UTF-8");
  std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size > 0 ? size : 0));
  xmlFree(bytes);
  return text;
}

std::string Sentence(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

std::string FileText(const std::filesystem::path& file, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (const FileResult read = ReadWholeFile(file, bytes, kMaxDocumentBytes); !read) {
    error = read.error;
    return "";
  }
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string RefusalToSignAgain(const Verification& v) {
  if (!v.read) return v.error;
  for (const SignatureCheck& s : v.signatures)
    if (!s.valid)
      return "Signature " + std::to_string(s.number) + " of the document is not valid (" + s.why +
             "); it is not signed again.";
  if (!v.problems.empty()) return v.problems.front() + " It is not signed again.";
  return "";
}

bool Verification::AllValid() const {
  if (!read || signatures.empty() || !problems.empty()) return false;
  for (const SignatureCheck& s : signatures)
    if (!s.valid) return false;
  return true;
}

Verification VerifyAnimlText(std::string_view text, const TrustAnchors& anchors, const SigningRules& rules) {
  Verification v;
  if (const std::string& failure = LibrariesReady(); !failure.empty()) {
    v.error = Sentence(failure);
    return v;
  }
  Parsed parsed = ParseAnIML(text);
  if (!parsed.doc) {
    v.error = "Not an AnIML document: " + parsed.error + ".";
    return v;
  }
  return CheckDocument(parsed.doc.get(), anchors, rules).verification;
}

Verification VerifyAnimlFile(const std::filesystem::path& file, const TrustAnchors& anchors,
                             const SigningRules& rules) {
  std::string error;
  const std::string text = FileText(file, error);
  if (!error.empty()) {
    Verification v;
    v.error = error;
    return v;
  }
  Verification v = VerifyAnimlText(text, anchors, rules);
  if (!v.read && v.error.starts_with("Not an AnIML document"))
    v.error = file.string() + " is not an AnIML document: " + v.error.substr(v.error.find(": ") + 2);
  return v;
}

Signing SignAnimlText(std::string_view text, const SigningKey& key, const TrustAnchors& anchors,
                      const SignRequest& request) {
  Signing out;
  const auto refuse = [&](std::string error) {
    out.ok = false;
    out.error = Sentence(std::move(error));
    return std::move(out);
  };
  if (const std::string& failure = LibrariesReady(); !failure.empty()) return refuse(failure);
  Parsed parsed = ParseAnIML(text);
  if (!parsed.doc) return refuse("not an AnIML document: " + parsed.error);
  xmlDoc* doc = parsed.doc.get();
  xmlNode* root = xmlDocGetRootElement(doc);

  // A broken record is not signed again.
  const Checked before = CheckDocument(doc, anchors, request.rules);
  if (std::string broken = RefusalToSignAgain(before.verification); !broken.empty()) return refuse(broken);

  const Certificate& cert = key.certificate();
  const Signer signer{cert.Subject(), cert.PrintedName(), request.meaning};
  if (std::string refusal = RefusalToSign(before.signers, signer, request.rules); !refusal.empty())
    return refuse(refusal);
  if (std::string refusal = cert.Refusal(anchors, request.moment); !refusal.empty()) return refuse(refusal);

  AnimlAuditEntry entry;
  entry.timestamp = TimestampText(request.moment);
  entry.authorName = cert.PrintedName();
  entry.authorRole = MeaningRole(request.meaning);
  entry.action = AnimlAction::Signed;
  entry.reason = request.reason;
  entry.comment = MeaningText(request.meaning);

  // The audit trail and the signatures, where the schema puts them; nothing else of the
  // document changes, not even its white space, which the first reference covers.
  xmlNs* animl = xmlSearchNsByHref(doc, root, X(kAnimlNamespace));
  xmlNode* signatures = Child(root, kAnimlNamespace, "SignatureSet");
  xmlNode* trail = Child(root, kAnimlNamespace, "AuditTrailEntrySet");
  if (trail == nullptr) {
    trail = xmlNewDocNode(doc, animl, X("AuditTrailEntrySet"), nullptr);
    if (signatures != nullptr)
      xmlAddPrevSibling(signatures, trail);
    else
      xmlAddChild(root, trail);
  }
  if (signatures == nullptr) signatures = xmlNewChild(root, animl, X("SignatureSet"), nullptr);
  if (!AppendEntry(trail, entry)) return refuse("the signing could not be added to the audit trail");
  const int k = static_cast<int>(before.verification.signatures.size()) + 1;
  xmlNode* properties = nullptr;
  xmlNode* signature = SignatureTemplate(doc, k, cert.KeyKind(), &properties);
  if (signature == nullptr) return refuse("the signature could not be made");
  xmlAddChild(signatures, signature);
  if (!AppendEntry(properties, entry)) return refuse("the signature's properties could not be made");
  if (std::string twice = RegisterIds(doc, signatures); !twice.empty()) return refuse(twice);

  lastXmlSecError.clear();
  DsigCtxPtr ctx = NewContext(PrivateKey(key));
  if (!ctx || !ctx->signKey || xmlSecDSigCtxSign(ctx.get(), signature) < 0)
    return refuse("the signature could not be made" + (lastXmlSecError.empty() ? "" : ": " + lastXmlSecError));
  NameSignature(doc, signature, kAnimlNamespace);

  // What is given back verifies as a whole, this signature and every one before it.
  std::string signedText = Serialized(doc);
  const Verification after = VerifyAnimlText(signedText, anchors, request.rules);
  if (!after.AllValid() || after.signatures.size() != static_cast<std::size_t>(k)) {
    std::string why = after.error;
    for (const SignatureCheck& s : after.signatures)
      if (!s.valid && why.empty()) why = "signature " + std::to_string(s.number) + ": " + s.why;
    if (why.empty() && !after.problems.empty()) why = after.problems.front();
    return refuse("the signed document would not verify (" + why + ")");
  }
  out.ok = true;
  out.text = std::move(signedText);
  out.signature = after.signatures.back();
  return out;
}

Signing SignAnimlFile(const std::filesystem::path& file, const SigningKey& key, const TrustAnchors& anchors,
                      const SignRequest& request) {
  Signing out;
  std::string error;
  const std::string text = FileText(file, error);
  if (!error.empty()) {
    out.error = error;
    return out;
  }
  out = SignAnimlText(text, key, anchors, request);
  if (!out) {
    if (out.error.starts_with("Not an AnIML document"))
      out.error = file.string() + " is not an AnIML document: " + out.error.substr(out.error.find(": ") + 2);
    return out;
  }
  if (const FileResult written = WriteFileAtomically(file, out.text); !written) {
    out.ok = false;
    out.error = written.error;
  }
  out.text.clear();
  return out;
}

}  // namespace marvane
