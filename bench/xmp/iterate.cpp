// SPDX-License-Identifier: LicenseRef-Velvane
// Walking metadata with the property iterator: one schema of many properties
// (a packet of several megabytes), each step found again from its listed
// position, so a walk is linear in what it walks. Also the parse and the
// serialisation of the same packet, for scale.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "xmp/toolkit/XMPCore/source/XMPIterator.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

namespace {

#define kBenchNS kXMP_NS_Host "bench/iterate/"

struct Toolkit {
  Toolkit() {
    XMPMeta::Initialize();
    const char* prefix = nullptr;
    std::uint32_t length = 0;
    XMPMeta::RegisterNamespace(kBenchNS, "bi", &prefix, &length);
  }
};

void EnsureToolkit() { static Toolkit toolkit; }

// One schema with `count` simple properties, each with a language qualifier,
// and a structure with `count` / 10 fields: about 50 bytes a property.
std::string Packet(std::int64_t count) {
  std::string body;
  body.reserve(static_cast<std::size_t>(count) * 48);
  for (std::int64_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    body += "<bi:P" + n + " xml:lang='en'>value " + n + "</bi:P" + n + ">\n";
  }
  body += "<bi:S rdf:parseType='Resource'>";
  for (std::int64_t i = 0; i < count / 10; ++i) {
    const std::string n = std::to_string(i);
    body += "<bi:F" + n + ">" + n + "</bi:F" + n + ">";
  }
  body += "</bi:S>\n";
  return "<x:xmpmeta xmlns:x='" kXMP_NS_Meta "'><rdf:RDF xmlns:rdf='" kXMP_NS_RDF
         "'><rdf:Description rdf:about='' xmlns:bi='" kBenchNS "'>\n" +
         body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

const XMPMeta& Parsed(std::int64_t count) {
  static std::int64_t parsedCount = -1;
  static XMPMeta* meta = nullptr;
  if (parsedCount != count) {
    delete meta;
    meta = new XMPMeta;
    const std::string packet = Packet(count);
    meta->ParseFromBuffer(packet.data(), static_cast<std::uint32_t>(packet.size()), 0);
    parsedCount = count;
  }
  return *meta;
}

std::int64_t WalkAll(const XMPMeta& meta, const char* schemaNS, const char* property, std::uint32_t options) {
  XMPIterator iter(meta, schemaNS, property, options);
  const char *schema, *path, *value;
  std::uint32_t schemaLen, pathLen, valueLen, opts;
  std::int64_t steps = 0;
  while (iter.Next(&schema, &schemaLen, &path, &pathLen, &value, &valueLen, &opts)) ++steps;
  return steps;
}

// The whole object: the schema, every property and its qualifier, the
// structure and its fields.
void BM_IterateWholeObject(benchmark::State& state) {
  EnsureToolkit();
  const XMPMeta& meta = Parsed(state.range(0));
  std::int64_t steps = 0;
  for (auto _ : state) benchmark::DoNotOptimize(steps = WalkAll(meta, "", "", 0));
  state.counters["steps"] = static_cast<double>(steps);
  state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_IterateWholeObject)->Arg(1000)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

// One schema, leaves only.
void BM_IterateSchemaLeaves(benchmark::State& state) {
  EnsureToolkit();
  const XMPMeta& meta = Parsed(state.range(0));
  std::int64_t steps = 0;
  for (auto _ : state) benchmark::DoNotOptimize(steps = WalkAll(meta, kBenchNS, "", kXMP_IterLeavesOnly));
  state.counters["steps"] = static_cast<double>(steps);
  state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_IterateSchemaLeaves)->Arg(1000)->Arg(80000)->Unit(benchmark::kMillisecond);

// A property walk over the fields of one large structure in a large schema.
void BM_IterateOneStructure(benchmark::State& state) {
  EnsureToolkit();
  const XMPMeta& meta = Parsed(state.range(0));
  std::int64_t steps = 0;
  for (auto _ : state) benchmark::DoNotOptimize(steps = WalkAll(meta, kBenchNS, "bi:S", 0));
  state.counters["steps"] = static_cast<double>(steps);
  state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_IterateOneStructure)->Arg(1000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_ParsePacket(benchmark::State& state) {
  EnsureToolkit();
  const std::string packet = Packet(state.range(0));
  for (auto _ : state) {
    XMPMeta meta;
    meta.ParseFromBuffer(packet.data(), static_cast<std::uint32_t>(packet.size()), 0);
    benchmark::DoNotOptimize(meta.tree.children.size());
  }
  state.counters["bytes"] = static_cast<double>(packet.size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(packet.size()));
}
BENCHMARK(BM_ParsePacket)->Arg(1000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_SerializeCompact(benchmark::State& state) {
  EnsureToolkit();
  const XMPMeta& meta = Parsed(state.range(0));
  std::string out;
  for (auto _ : state) {
    meta.SerializeToBuffer(&out, kXMP_UseCompactFormat, 0, "", "", 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_SerializeCompact)->Arg(1000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
