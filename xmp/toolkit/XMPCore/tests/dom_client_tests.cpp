// SPDX-License-Identifier: LicenseRef-Velvane
// Parsers and serializers written by client code: registered through the
// registry, configured, used through fresh copies, their reports turned into
// toolkit errors, and disposed of once.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "xmp/toolkit/public/include/XMP_Const.h"
#include "xmp/toolkit/XMPCommon/Interfaces/SafeCall.h"
#include "xmp/toolkit/XMPCore/Interfaces/IClientDOMParser.h"
#include "xmp/toolkit/XMPCore/Interfaces/IClientDOMSerializer.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMImplementationRegistry_I.h"
#include "xmp/toolkit/XMPCore/tests/dom_io_support.h"

namespace {

using namespace vv_dom_io_test;

constexpr uint64 kDeclaredKey = MakeInterfaceID("declared");
constexpr uint64 kPrefixKey = MakeInterfaceID("prefix  ");
constexpr uint64 kRefusedKey = MakeInterfaceID("refused ");
constexpr uint32 kRefusalCode = 77;
constexpr uint32 kClientErrorCode = 4242;

// Which operation misbehaves, and how.
enum class Fault { kNone, kReport, kFlag };
enum class Op { kCaseQuery, kInitialize, kWork, kValidate };

// What a client object did; outlives the object so disposal can be checked.
struct ClientLog {
    int disposed = 0;
    int caseQueries = 0;
    int initializations = 0;
    int workCalls = 0;
    std::string lastText;
    std::string lastPrefixParameter;
    bool sawNullNode = false;
    std::string dcPrefix;
    std::string testPrefixNamespace;
};

struct Behaviour {
    uint32 caseSensitive = 1;
    Op faultyOp = Op::kWork;
    Fault fault = Fault::kNone;
    bool parseNothing = false;
    std::string tag = "client";
};

// Shared by both client kinds: the answers of positions 4, 8, 9 and 10.
template <typename Base>
class ClientBase : public Base {
public:
    ClientBase(ClientLog* log, Behaviour behaviour) : fLog(log), fBehaviour(std::move(behaviour)) {}

    void Dispose() noexcept override {
        ++fLog->disposed;
        delete this;
    }

    uint32 AreKeysCaseSensitive(pcIError_base& error, uint32& flag) const noexcept override {
        ++fLog->caseQueries;
        return Misbehave(Op::kCaseQuery, error, flag) ? 0 : fBehaviour.caseSensitive;
    }

    void Initialize(IConfigurable* configuration, pcIError_base& error, uint32& flag) noexcept override {
        ++fLog->initializations;
        if (Misbehave(Op::kInitialize, error, flag)) return;
        try {
            configuration->SetParameter(kDeclaredKey, static_cast<uint64>(42));
        } catch (...) {
            flag = 1;
        }
    }

    uint32 Validate(const uint64& key, eDataType, const CombinedDataValue&, pcIError_base& error,
                    uint32& flag) noexcept override {
        if (key == kDeclaredKey) return 0;
        if (Misbehave(Op::kValidate, error, flag)) return 0;
        return key == kRefusedKey ? kRefusalCode : 0;
    }

protected:
    ~ClientBase() noexcept override = default;

    // Sets up the configured fault for `op`; true when it did.
    bool Misbehave(Op op, pcIError_base& error, uint32& flag) const noexcept {
        if (fBehaviour.faultyOp != op || fBehaviour.fault == Fault::kNone) return false;
        if (fBehaviour.fault == Fault::kFlag) {
            flag = 1;
        } else {
            ReportClientError(kDomainParser, kClientErrorCode, kSeverityError, "client refuses", error);
        }
        return true;
    }

    std::string PrefixParameter(IConfigurable* configuration) const {
        const char* text = nullptr;
        return configuration->GetParameter(kPrefixKey, text) && text ? text : "";
    }

    ClientLog* fLog;
    Behaviour fBehaviour;
};

// Parses its text into one simple property whose value is
// "<tag>:<prefix parameter>:<text>".
class TestClientParser : public ClientBase<IClientDOMParser_v1> {
public:
    using ClientBase::ClientBase;

    pINode_base Parse(const char* buffer, sizet length, IConfigurable* configuration,
                      ReportErrorAndContinueFunction, pcIError_base& error, uint32& flag) noexcept override {
        ++fLog->workCalls;
        fLog->lastText.assign(buffer, length == kNPos ? std::strlen(buffer) : length);
        fLog->lastPrefixParameter = PrefixParameter(configuration);
        if (Misbehave(Op::kWork, error, flag) || fBehaviour.parseNothing) return nullptr;
        const std::string value = fBehaviour.tag + ":" + fLog->lastPrefixParameter + ":" + fLog->lastText;
        return HandOutObject<INode_v1>(spINode(Simple("parsed", value.c_str())));
    }
};

// Writes "<tag>:<prefix parameter>:<value of the node>".
class TestClientSerializer : public ClientBase<IClientDOMSerializer_v1> {
public:
    using ClientBase::ClientBase;

    void Serialize(pINode_base node, pcINameSpacePrefixMap_base map, IConfigurable* configuration,
                   ReportErrorAndContinueFunction, pIUTF8String_base output, pcIError_base& error,
                   uint32& flag) noexcept override {
        ++fLog->workCalls;
        fLog->sawNullNode = node == nullptr;
        fLog->lastPrefixParameter = PrefixParameter(configuration);
        fLog->dcPrefix = Text(map->GetPrefix(kXMP_NS_DC, kNPos));
        fLog->testPrefixNamespace =
            map->IsPrefixPresent("tst", kNPos) ? Text(map->GetNameSpace("tst", kNPos)) : std::string();
        if (Misbehave(Op::kWork, error, flag)) return;
        std::string text = fBehaviour.tag + ":" + fLog->lastPrefixParameter + ":";
        if (node != nullptr) text += ValueOf(INode_I::MakeShared(node));
        output->Append(text.data(), text.size());
    }
};

class ClientDomTest : public DomIoTest {
protected:
    // Logs live as long as the fixture: the registry, and with it the last
    // client objects, goes in TearDown.
    ClientLog& NewLog() { return fLogs.emplace_back(); }
    std::deque<ClientLog> fLogs;

    spIDOMImplementationRegistry_I Registry() { return GetDOMImplementationRegistry(); }

    bool RegisterParser(const char* name, ClientLog& log, Behaviour behaviour = {}) {
        return Registry()->RegisterParser(name, new TestClientParser(&log, std::move(behaviour)));
    }
    bool RegisterSerializer(const char* name, ClientLog& log, Behaviour behaviour = {}) {
        return Registry()->RegisterSerializer(name, new TestClientSerializer(&log, std::move(behaviour)));
    }

    static std::string ParsedValue(const spIMetadata& metadata) {
        return metadata ? ValueOf(Child(metadata, kTestNS, "parsed")) : "<nothing>";
    }
};

// ---- the table of operations is the binary contract ---------------------------

// The position of a virtual operation in its class's table, read from the
// member pointer (Itanium C++ ABI: the offset in bytes plus one).
template <typename MemberPointer>
sizet SlotOf(MemberPointer member) {
    struct {
        uintptr_t ptr;
        ptrdiff_t adj;
    } raw;
    static_assert(sizeof(raw) == sizeof(member));
    std::memcpy(&raw, &member, sizeof(raw));
    EXPECT_EQ(raw.ptr & 1u, 1u) << "not a virtual operation";
    return (raw.ptr - 1) / sizeof(void*);
}

TEST(ClientDomLayout, OperationsSitAtTheirFixedPositions) {
    EXPECT_EQ(SlotOf(&IClientDOMParser_v1::Dispose), 4u);
    EXPECT_EQ(SlotOf(&IClientDOMParser_v1::Parse), 7u);
    EXPECT_EQ(SlotOf(&IClientDOMParser_v1::AreKeysCaseSensitive), 8u);
    EXPECT_EQ(SlotOf(&IClientDOMParser_v1::Initialize), 9u);
    EXPECT_EQ(SlotOf(&IClientDOMParser_v1::Validate), 10u);
    EXPECT_EQ(SlotOf(&IClientDOMSerializer_v1::Dispose), 4u);
    EXPECT_EQ(SlotOf(&IClientDOMSerializer_v1::Serialize), 7u);
    EXPECT_EQ(SlotOf(&IClientDOMSerializer_v1::AreKeysCaseSensitive), 8u);
    EXPECT_EQ(SlotOf(&IClientDOMSerializer_v1::Initialize), 9u);
    EXPECT_EQ(SlotOf(&IClientDOMSerializer_v1::Validate), 10u);
}

// ---- registration, use through the registry, configuration --------------------

TEST_F(ClientDomTest, ClientParserIsUsedThroughFreshCopiesWithTheirOwnConfiguration) {
    ClientLog& log = NewLog();
    ASSERT_TRUE(RegisterParser("client", log));
    EXPECT_EQ(log.caseQueries, 1);
    EXPECT_EQ(log.initializations, 1);

    spIDOMParser first = Registry()->GetParser("client");
    spIDOMParser second = Registry()->GetParser("client");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, second);
    // The parameter the client declared reaches every copy.
    uint64 declared = 0;
    EXPECT_TRUE(first->GetParameter(kDeclaredKey, declared));
    EXPECT_EQ(declared, 42u);

    first->SetParameter(kPrefixKey, "one");
    EXPECT_EQ(ParsedValue(first->Parse("abc", 3)), "client:one:abc");
    EXPECT_EQ(ParsedValue(second->Parse("xyz", kNPos)), "client::xyz");
    EXPECT_EQ(log.workCalls, 2);
    // Copies share the client object: it is neither asked again nor disposed.
    EXPECT_EQ(log.caseQueries, 1);
    EXPECT_EQ(log.initializations, 1);
    EXPECT_EQ(log.disposed, 0);

    // A clone of a configured copy carries that configuration to the client.
    EXPECT_EQ(ParsedValue(first->Clone()->Parse("c", 1)), "client:one:c");
}

TEST_F(ClientDomTest, ParseOfNothingGivesAnEmptyResult) {
    ClientLog& log = NewLog();
    Behaviour nothing;
    nothing.parseNothing = true;
    ASSERT_TRUE(RegisterParser("empty", log, nothing));
    EXPECT_EQ(Registry()->GetParser("empty")->Parse("", 0), nullptr);
    EXPECT_EQ(log.workCalls, 1);
}

TEST_F(ClientDomTest, KeyCaseFollowsTheClientsAnswerInEveryCopy) {
    const uint64 upper = MakeInterfaceID("MixedKey");
    const uint64 lower = MakeInterfaceID("mixedkey");
    struct Case {
        uint32 caseSensitive;
        bool foundByOtherCase;
    };
    for (Case c : {Case{1, false}, Case{0, true}, Case{7, false}}) {
        SCOPED_TRACE(c.caseSensitive);
        ClientLog& parserLog = NewLog();
        ClientLog& serializerLog = NewLog();
        Behaviour behaviour;
        behaviour.caseSensitive = c.caseSensitive;
        const std::string name = "case" + std::to_string(c.caseSensitive);
        ASSERT_TRUE(RegisterParser(name.c_str(), parserLog, behaviour));
        ASSERT_TRUE(RegisterSerializer(name.c_str(), serializerLog, behaviour));

        spIDOMParser parser = Registry()->GetParser(name.c_str());
        spIDOMSerializer serializer = Registry()->GetSerializer(name.c_str());
        parser->SetParameter(upper, true);
        serializer->SetParameter(upper, true);
        bool value = false;
        EXPECT_EQ(parser->GetParameter(lower, value), c.foundByOtherCase);
        EXPECT_EQ(serializer->GetParameter(lower, value), c.foundByOtherCase);
    }
}

TEST_F(ClientDomTest, ClientSerializerSeesNodeMapsAndConfiguration) {
    ClientLog& log = NewLog();
    ASSERT_TRUE(RegisterSerializer("client", log));
    spIDOMSerializer serializer = Registry()->GetSerializer("client");
    ASSERT_NE(serializer, nullptr);
    serializer->SetParameter(kPrefixKey, "p");

    spIMetadata metadata = CreateMetadata();
    spISimpleNode node = Simple("parsed", "value");
    EXPECT_EQ(Text(serializer->Serialize(node, spcINameSpacePrefixMap())), "client:p:value");
    EXPECT_FALSE(log.sawNullNode);
    EXPECT_EQ(log.dcPrefix, "dc");
    EXPECT_EQ(log.testPrefixNamespace, "");

    // The caller's map is overlaid on a copy of the default map.
    spINameSpacePrefixMap own = CreateNameSpacePrefixMap();
    own->Insert("tst", kNPos, kTestNS, kNPos);
    EXPECT_EQ(Text(serializer->Serialize(spINode(), own)), "client:p:");
    EXPECT_TRUE(log.sawNullNode);
    EXPECT_EQ(log.testPrefixNamespace, kTestNS);
    EXPECT_EQ(log.dcPrefix, "dc");
    EXPECT_FALSE(GetDefaultNameSpacePrefixMap()->IsPrefixPresent("tst", kNPos));

    // Client serializers take no classic options.
    EXPECT_EQ(serializer->GetInternalDOMSerializer()->SerializeWithOptions(node, 0, 0, "", "", 0,
                                                                           spcINameSpacePrefixMap()),
              nullptr);
    EXPECT_EQ(log.workCalls, 2);
}

// ---- names ------------------------------------------------------------------

TEST_F(ClientDomTest, TakenNameIsRefusedAndTheEarlierEntryStays) {
    ClientLog& first = NewLog();
    ClientLog& second = NewLog();
    ClientLog& onRdf = NewLog();
    ClientLog& serializerFirst = NewLog();
    ClientLog& serializerSecond = NewLog();
    Behaviour a, b;
    a.tag = "first";
    b.tag = "second";
    ASSERT_TRUE(RegisterParser("name", first, a));
    EXPECT_FALSE(RegisterParser("name", second, b));
    EXPECT_FALSE(RegisterParser("rdf", onRdf, b));
    ASSERT_TRUE(RegisterSerializer("name", serializerFirst, a));
    EXPECT_FALSE(RegisterSerializer("name", serializerSecond, b));

    // A refused object is the toolkit's as much as an accepted one: gone now.
    EXPECT_EQ(second.disposed, 1);
    EXPECT_EQ(onRdf.disposed, 1);
    EXPECT_EQ(serializerSecond.disposed, 1);
    EXPECT_EQ(first.disposed, 0);

    EXPECT_EQ(ParsedValue(Registry()->GetParser("name")->Parse("t", 1)), "first::t");
    EXPECT_EQ(Text(Registry()->GetSerializer("name")->Serialize(spINode(), spcINameSpacePrefixMap())), "first::");
    // The built-in parser still answers under its name.
    spIMetadata rdf = Registry()->GetParser("rdf")->Parse(
        "<x:xmpmeta xmlns:x='" kXMP_NS_Meta "'/>", kNPos);
    EXPECT_NE(rdf, nullptr);
    EXPECT_EQ(onRdf.workCalls, 0);
}

// ---- disposal -----------------------------------------------------------------

TEST_F(ClientDomTest, ClientObjectIsDisposedOnceAfterTheLastWrapperGoes) {
    ClientLog& parserLog = NewLog();
    ClientLog& serializerLog = NewLog();
    ASSERT_TRUE(RegisterParser("client", parserLog));
    ASSERT_TRUE(RegisterSerializer("client", serializerLog));
    {
        spIDOMParser parser = Registry()->GetParser("client");
        spIDOMParser clone = parser->Clone();
        spIDOMSerializer serializer = Registry()->GetSerializer("client")->Clone();
        parser.reset();
        EXPECT_EQ(parserLog.disposed, 0);
        EXPECT_EQ(ParsedValue(clone->Parse("still alive", kNPos)), "client::still alive");
    }
    EXPECT_EQ(parserLog.disposed, 0);
    EXPECT_EQ(serializerLog.disposed, 0);
    // Later copies still reach a live client.
    EXPECT_EQ(ParsedValue(Registry()->GetParser("client")->Parse("again", kNPos)), "client::again");

    spIDOMParser survivor = Registry()->GetParser("client");
    DestroyDOMImplementationRegistry();
    EXPECT_EQ(parserLog.disposed, 0);
    EXPECT_EQ(serializerLog.disposed, 1);
    survivor.reset();
    EXPECT_EQ(parserLog.disposed, 1);
}

// ---- what clients report ---------------------------------------------------------

struct FaultCase {
    Op op;
    Fault fault;
};

class ClientFaultTest : public ClientDomTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    // The error a fault must raise, and how many times the notifier saw it:
    // a reported error once (by the report procedure, the wrapper passes it
    // on unchanged), a raised flag once (by the wrapper).
    void ExpectRaised(const spcIError& error) {
        ASSERT_NE(error, nullptr);
        ASSERT_EQ(fNotifier.fSeen.size(), 1u);
        if (GetParam().fault == Fault::kReport) {
            EXPECT_EQ(error->GetDomain(), kDomainParser);
            EXPECT_EQ(error->GetCode(), kClientErrorCode);
            EXPECT_EQ(Text(error->GetMessage()), "client refuses");
            EXPECT_EQ(error->GetUnderlyingError(), fNotifier.fSeen[0]->GetUnderlyingError());
        } else {
            EXPECT_EQ(error->GetDomain(), kDomainGeneral);
            EXPECT_EQ(error->GetCode(), kGECUnknownExceptionCaught);
            EXPECT_EQ(Text(error->GetMessage()), "Unknown Exception caught in the client code");
            EXPECT_EQ(error->GetSeverity(), kSeverityError);
        }
    }
};

TEST_P(ClientFaultTest, ParserFaultBecomesAToolkitError) {
    ClientLog& log = NewLog();
    Behaviour behaviour;
    behaviour.faultyOp = GetParam().op;
    behaviour.fault = GetParam().fault;
    const Op op = GetParam().op;

    if (op == Op::kCaseQuery || op == Op::kInitialize) {
        ExpectRaised(CatchError([&] { RegisterParser("faulty", log, behaviour); }));
        EXPECT_EQ(log.initializations, op == Op::kInitialize ? 1 : 0);
        EXPECT_EQ(log.disposed, 1);
        EXPECT_EQ(Registry()->GetParser("faulty"), nullptr);
        return;
    }
    ASSERT_TRUE(RegisterParser("faulty", log, behaviour));
    spIDOMParser parser = Registry()->GetParser("faulty");
    if (op == Op::kWork) {
        ExpectRaised(CatchError([&] { parser->Parse("text", kNPos); }));
    } else {
        ExpectRaised(CatchError([&] { parser->SetParameter(kRefusedKey, true); }));
        EXPECT_EQ(parser->GetDataType(kRefusedKey), kDataTypeNone);
    }
    parser.reset();
    DestroyDOMImplementationRegistry();
    EXPECT_EQ(log.disposed, 1);
}

TEST_P(ClientFaultTest, SerializerFaultBecomesAToolkitError) {
    ClientLog& log = NewLog();
    Behaviour behaviour;
    behaviour.faultyOp = GetParam().op;
    behaviour.fault = GetParam().fault;
    const Op op = GetParam().op;

    if (op == Op::kCaseQuery || op == Op::kInitialize) {
        ExpectRaised(CatchError([&] { RegisterSerializer("faulty", log, behaviour); }));
        EXPECT_EQ(log.disposed, 1);
        EXPECT_EQ(Registry()->GetSerializer("faulty"), nullptr);
        return;
    }
    ASSERT_TRUE(RegisterSerializer("faulty", log, behaviour));
    spIDOMSerializer serializer = Registry()->GetSerializer("faulty");
    if (op == Op::kWork) {
        ExpectRaised(CatchError([&] { serializer->Serialize(Simple("p", "v"), spcINameSpacePrefixMap()); }));
    } else {
        ExpectRaised(CatchError([&] { serializer->SetParameter(kRefusedKey, true); }));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCalledPosition, ClientFaultTest,
                         ::testing::Values(FaultCase{Op::kCaseQuery, Fault::kReport},
                                           FaultCase{Op::kCaseQuery, Fault::kFlag},
                                           FaultCase{Op::kInitialize, Fault::kReport},
                                           FaultCase{Op::kInitialize, Fault::kFlag},
                                           FaultCase{Op::kWork, Fault::kReport}, FaultCase{Op::kWork, Fault::kFlag},
                                           FaultCase{Op::kValidate, Fault::kReport},
                                           FaultCase{Op::kValidate, Fault::kFlag}));

TEST_F(ClientDomTest, RefusalByValidationIsAConfigurationError) {
    ClientLog& log = NewLog();
    ASSERT_TRUE(RegisterParser("client", log));
    spIDOMParser parser = Registry()->GetParser("client");
    spcIError error = CatchError([&] { parser->SetParameter(kRefusedKey, true); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetDomain(), kDomainConfigurable);
    EXPECT_EQ(error->GetCode(), kRefusalCode);
}

TEST_F(ClientDomTest, NullClientObjectIsRefusedAndNothingIsRegistered) {
    for (int serializer = 0; serializer < 2; ++serializer) {
        spcIError error = CatchError([&] {
            if (serializer)
                Registry()->RegisterSerializer("null", static_cast<pIClientDOMSerializer_base>(nullptr));
            else
                Registry()->RegisterParser("null", static_cast<pIClientDOMParser_base>(nullptr));
        });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetDomain(), kDomainGeneral);
        EXPECT_EQ(error->GetCode(), kGECParametersNotAsExpected);
    }
    EXPECT_EQ(Registry()->GetParser("null"), nullptr);
    EXPECT_EQ(Registry()->GetSerializer("null"), nullptr);
}

TEST_F(ClientDomTest, SafeRegistrationReportsAClientFailureInsteadOfThrowing) {
    ClientLog& good = NewLog();
    ClientLog& bad = NewLog();
    Behaviour faulty;
    faulty.faultyOp = Op::kInitialize;
    faulty.fault = Fault::kFlag;
    pcIError_base error = nullptr;
    EXPECT_EQ(Registry()->RegisterParserSafe("good", new TestClientParser(&good, {}), error), 1u);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(Registry()->RegisterSerializerSafe("bad", new TestClientSerializer(&bad, faulty), error), 0u);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), kGECUnknownExceptionCaught);
    vv_xmp_test::Drop(error);
    EXPECT_EQ(bad.disposed, 1);
}

}  // namespace
