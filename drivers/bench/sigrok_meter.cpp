#include "drivers/bench/sigrok_meter.h"

#include <glib.h>
#include <libsigrok/libsigrok.h>

#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

namespace marvane {

namespace {

using Clock = std::chrono::steady_clock;

// Without a sample rate or a timeout in the file, a reading waits this long.
constexpr std::chrono::milliseconds kDefaultTimeout{2000};
// How long open waits for the meter to start sending or fail.
constexpr std::chrono::seconds kStartLimit{20};

std::string UnitWords(const sr_analog_meaning& meaning) {
  switch (meaning.unit) {
    case SR_UNIT_VOLT:
      return (meaning.mqflags & SR_MQFLAG_AC) ? "AC volts" : "volts";
    case SR_UNIT_AMPERE:
      return "amperes";
    case SR_UNIT_OHM:
      return "ohms";
    case SR_UNIT_FARAD:
      return "farads";
    case SR_UNIT_KELVIN:
      return "kelvins";
    case SR_UNIT_CELSIUS:
      return "degrees Celsius";
    case SR_UNIT_FAHRENHEIT:
      return "degrees Fahrenheit";
    case SR_UNIT_HERTZ:
      return "hertz";
    case SR_UNIT_PERCENTAGE:
      return "percent";
    case SR_UNIT_SECOND:
      return "seconds";
    case SR_UNIT_SIEMENS:
      return "siemens";
    default:
      return "another unit";
  }
}

// The option's value as libsigrok takes it for its kind, or null when it cannot be read.
GVariant* OptionValue(const sr_key_info& info, const std::string& text, std::string& reason) {
  // The values made here are still floating references; Option takes ownership. Each reason is
  // worded to follow "takes" in Option's message.
  switch (info.datatype) {
    case SR_T_STRING:
      return g_variant_new_string(text.c_str());
    case SR_T_UINT64: {
      uint64_t value = 0;
      if (sr_parse_sizestring(text.c_str(), &value) == SR_OK) return g_variant_new_uint64(value);
      reason = "a whole number (such as 1000 or 1k)";
      return nullptr;
    }
    case SR_T_INT32: {
      char* end = nullptr;
      const long value = std::strtol(text.c_str(), &end, 10);
      if (!text.empty() && *end == '\0' && value >= INT32_MIN && value <= INT32_MAX)
        return g_variant_new_int32(static_cast<gint32>(value));
      reason = "a whole number";
      return nullptr;
    }
    case SR_T_BOOL:
      return g_variant_new_boolean(sr_parse_boolstring(text.c_str()));
    case SR_T_FLOAT: {
      char* end = nullptr;
      // This parser expects a decimal point whatever the locale. "0,1" therefore stops at the
      // comma and gets the message about commas; "inf" and "nan" parse but fail the isfinite test.
      const double value = g_ascii_strtod(text.c_str(), &end);
      if (!text.empty() && *end == '\0' && std::isfinite(value)) return g_variant_new_double(value);
      reason = text.find(',') != std::string::npos ? "a number with a decimal point, not a comma" : "a number";
      return nullptr;
    }
    case SR_T_RATIONAL_PERIOD:
    case SR_T_RATIONAL_VOLT: {
      uint64_t p = 0, q = 0;
      const int ok = info.datatype == SR_T_RATIONAL_PERIOD ? sr_parse_period(text.c_str(), &p, &q)
                                                           : sr_parse_voltage(text.c_str(), &p, &q);
      // libsigrok takes a rational as two 64-bit numbers, numerator first: 10ms becomes 10 and
      // 1000, 5V becomes 5 and 1.
      if (ok == SR_OK) return g_variant_new("(tt)", p, q);
      reason = info.datatype == SR_T_RATIONAL_PERIOD ? "a time such as 10ms" : "a voltage such as 5V";
      return nullptr;
    }
    default:
      reason = "an option of a kind this driver cannot set";
      return nullptr;
  }
}

// The libsigrok key and value of option name=value; null with why when it has none.
GVariant* Option(const std::string& name, const std::string& value, uint32_t& key, std::string& why) {
  const sr_key_info* info = sr_key_info_name_get(SR_KEY_CONFIG, name.c_str());
  if (!info) {
    why = "libsigrok has no option named " + name;
    return nullptr;
  }
  std::string reason;
  GVariant* data = OptionValue(*info, value, reason);
  if (!data) {
    why = name + " takes " + reason;
    return nullptr;
  }
  key = info->key;
  // Sinking the floating reference gives the caller one to release with g_variant_unref. Otherwise
  // the first sr_config_set in Run would consume the value, and the second try on the device would
  // use freed memory.
  return g_variant_ref_sink(data);
}

// Owns the nodes, each sr_config and a reference to its value, so a return from Run halfway
// through the options frees what was gathered.
struct ConfigList {
  GSList* list = nullptr;
  ~ConfigList() {
    for (GSList* l = list; l; l = l->next) {
      auto* config = static_cast<sr_config*>(l->data);
      g_variant_unref(config->data);
      g_free(config);
    }
    g_slist_free(list);
  }
};

}  // namespace

// An empty result means the sample counts as DC volts; other text is what Read reports. A quantity
// of 0 passes too, so a driver that gives the unit but no quantity is accepted.
std::string MeterUnitProblem(const sr_analog_meaning& meaning) {
  const bool volts = meaning.unit == SR_UNIT_VOLT && !(meaning.mqflags & SR_MQFLAG_AC);
  if (volts && (meaning.mq == SR_MQ_VOLTAGE || meaning.mq == 0)) return "";
  if (meaning.unit == SR_UNIT_VOLT && (meaning.mqflags & SR_MQFLAG_AC))
    return "the meter measures AC volts, not DC volts";
  return "the meter measures " + UnitWords(meaning) + ", not volts";
}

// The libsigrok objects of one run of the meter's thread.
struct SigrokMeter::Session {
  sr_context* context = nullptr;
  sr_dev_inst* device = nullptr;
  bool opened = false;
  sr_session* session = nullptr;
  sr_channel* channel = nullptr;
  // The session refers to the device and the device lives in the context, so they go in that
  // order. The tests let a run that failed early release just what it had reached.
  ~Session() {
    if (session) sr_session_destroy(session);
    if (opened) sr_dev_close(device);
    if (context) sr_exit(context);  // frees what the scan found
  }
};

SigrokMeter::SigrokMeter(const BenchSettings& settings, const std::map<std::string, std::size_t>& lines) {
  try {
    thread_ = std::thread([this, settings, lines] { Run(settings, lines); });
  } catch (const std::system_error& e) {
    // No thread for the session (the system's limit of threads reached): a meter that is
    // not ready and says why, rather than a driver that fails its caller.
    Fail(std::string("the meter's thread cannot be started: ") + e.what(), std::nullopt);
    return;
  }
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, kStartLimit, [this] { return started_; })) {
    problem_ = "the meter did not start within " + std::to_string(kStartLimit.count()) + " s";
    started_ = true;
  }
}

SigrokMeter::~SigrokMeter() {
  {
    std::lock_guard lock(mutex_);
    // Set before session_ is looked at: if Run has not published its session yet, it will find
    // this flag and stop the session itself.
    stopping_ = true;
  }
  {
    // sr_session_stop may be called from another thread; the session's own thread then
    // ends its run and cleans up. It may also end the session here and now, through the
    // data feed, which takes mutex_.
    std::lock_guard session(sessionMutex_);
    // Holding sessionMutex_ through the call keeps Run from returning and destroying the session
    // meanwhile.
    if (session_) sr_session_stop(session_->session);
  }
  if (thread_.joinable()) thread_.join();
}

// Reports a failure from before measuring. Setting started_ releases the constructor, and with
// running_ false Read returns at once instead of waiting out its timeout.
void SigrokMeter::Fail(std::string problem, std::optional<SettingsComplaint> fault) {
  std::lock_guard lock(mutex_);
  problem_ = std::move(problem);
  fault_ = std::move(fault);
  started_ = true;
  running_ = false;
  changed_.notify_all();
}

namespace {

void DataFeed(const sr_dev_inst*, const sr_datafeed_packet* packet, void* data) {
  auto* meter = static_cast<SigrokMeter*>(data);
  if (packet->type == SR_DF_END) {
    meter->Ended();
    return;
  }
  if (packet->type != SR_DF_ANALOG) return;
  const auto* analog = static_cast<const sr_datafeed_analog*>(packet->payload);
  if (analog->num_samples <= 0) return;
  // One float per sample is enough because Run leaves a single channel enabled. Of a packet with
  // many samples just the first is offered.
  std::vector<float> values(static_cast<std::size_t>(analog->num_samples));
  if (sr_analog_to_float(analog, values.data()) != SR_OK) return;
  meter->Received(values.front(), MeterUnitProblem(*analog->meaning));
}

}  // namespace

void SigrokMeter::Run(BenchSettings settings, std::map<std::string, std::size_t> lines) {
  const auto at = [&](const char* key, std::string value, std::string reason) {
    const auto line = lines.find(std::string("meter.") + key);
    return SettingsComplaint{line == lines.end() ? 0 : line->second, key, std::move(value), std::move(reason), 0};
  };
  std::string deviceText = settings.driver;
  for (const auto& [name, value] : settings.scanOptions) deviceText += ":" + name + "=" + value;

  Session s;
  if (sr_init(&s.context) != SR_OK) return Fail("libsigrok could not start");
  sr_dev_driver* driver = nullptr;
  for (sr_dev_driver** d = sr_driver_list(s.context); d && *d; ++d)
    if (settings.driver == (*d)->name) driver = *d;
  if (!driver) {
    const std::string why = "libsigrok has no driver named " + settings.driver;
    return Fail(why, at("device", deviceText, why));
  }
  if (sr_driver_init(s.context, driver) != SR_OK) return Fail("libsigrok's " + settings.driver + " would not start");

  ConfigList scan;
  for (const auto& [name, value] : settings.scanOptions) {
    std::string why;
    uint32_t key = 0;
    GVariant* data = Option(name, value, key, why);
    if (!data) return Fail(why, at("device", deviceText, why));
    auto* config = static_cast<sr_config*>(g_malloc0(sizeof(sr_config)));
    config->key = key;
    config->data = data;
    scan.list = g_slist_append(scan.list, config);
  }
  GSList* found = sr_driver_scan(driver, scan.list);
  if (!found) {
    const std::string why = "libsigrok's " + settings.driver + " driver found no device" +
                            (settings.scanOptions.empty() ? "" : " with these options");
    return Fail(why, at("device", deviceText, why));
  }
  s.device = static_cast<sr_dev_inst*>(found->data);
  g_slist_free(found);
  if (sr_dev_open(s.device) != SR_OK) return Fail("libsigrok could not open the " + settings.driver + " device");
  s.opened = true;

  for (GSList* c = sr_dev_inst_channels_get(s.device); c; c = c->next) {
    auto* channel = static_cast<sr_channel*>(c->data);
    const bool wanted =
        settings.channel.empty() ? channel->type == SR_CHANNEL_ANALOG && !s.channel : settings.channel == channel->name;
    if (wanted) s.channel = channel;
  }
  if (!s.channel || s.channel->type != SR_CHANNEL_ANALOG) {
    const std::string why = s.channel                  ? settings.channel + " is not an analog channel"
                            : settings.channel.empty() ? "the meter has no analog channel"
                                                       : "the meter has no channel " + settings.channel;
    return Fail(why, at("channel", settings.channel, why));
  }
  // Only the channel read is sent.
  for (GSList* c = sr_dev_inst_channels_get(s.device); c; c = c->next) {
    auto* channel = static_cast<sr_channel*>(c->data);
    sr_dev_channel_enable(channel, channel == s.channel);
  }
  // The smallest channel group that holds the channel.
  sr_channel_group* group = nullptr;
  for (GSList* g = sr_dev_inst_channel_groups_get(s.device); g; g = g->next) {
    auto* candidate = static_cast<sr_channel_group*>(g->data);
    if (g_slist_find(candidate->channels, s.channel) &&
        (!group || g_slist_length(candidate->channels) < g_slist_length(group->channels)))
      group = candidate;
  }
  std::string configText;
  for (const auto& [name, value] : settings.config) configText += (configText.empty() ? "" : ":") + name + "=" + value;
  for (const auto& [name, value] : settings.config) {
    std::string why;
    uint32_t key = 0;
    GVariant* data = Option(name, value, key, why);
    if (!data) return Fail(why, at("config", configText, why));
    // On the channel's group; an option of the whole device (samplerate) on the device.
    int set = group ? sr_config_set(s.device, group, key, data) : SR_ERR_NA;
    if (set != SR_OK) set = sr_config_set(s.device, nullptr, key, data);
    g_variant_unref(data);
    if (set != SR_OK) {
      why = "the meter does not take " + name + "=" + value;
      return Fail(why, at("config", configText, why));
    }
  }

  std::uint64_t hz = 0;  // the meter's sample rate, 0 when it does not tell it
  if (GVariant* rate = nullptr; sr_config_get(driver, s.device, nullptr, SR_CONF_SAMPLERATE, &rate) == SR_OK) {
    if (g_variant_is_of_type(rate, G_VARIANT_TYPE_UINT64)) hz = g_variant_get_uint64(rate);
    g_variant_unref(rate);
  }
  std::chrono::milliseconds timeout = kDefaultTimeout;
  if (settings.timeoutMs) {
    timeout = std::chrono::milliseconds(static_cast<long long>(std::ceil(*settings.timeoutMs)));
  } else if (hz > 0) {
    // Three samples' time and a second for the packets they come in (the demo sends its
    // samples in bursts every 100 ms).
    timeout = std::chrono::milliseconds(1000 + static_cast<long long>(std::ceil(3000.0 / double(hz))));
  }

  std::string name;
  for (const char* part :
       {sr_dev_inst_vendor_get(s.device), sr_dev_inst_model_get(s.device), sr_dev_inst_version_get(s.device)})
    if (part && *part) name += (name.empty() ? "" : " ") + std::string(part);

  if (sr_session_new(s.context, &s.session) != SR_OK || sr_session_dev_add(s.session, s.device) != SR_OK ||
      sr_session_datafeed_callback_add(s.session, DataFeed, this) != SR_OK)
    return Fail("libsigrok could not make a session for the meter");
  if (sr_session_start(s.session) != SR_OK) return Fail("the meter would not start measuring");
  bool stopNow = false;
  {
    std::lock_guard session(sessionMutex_);
    std::lock_guard lock(mutex_);
    name_ = name.empty() ? settings.driver : name;
    timeout_ = timeout;
    samplesPerSecond_ = static_cast<double>(hz);
    started_ = true;
    running_ = !stopping_;
    session_ = &s;
    stopNow = stopping_;
    changed_.notify_all();
  }
  if (stopNow) sr_session_stop(s.session);  // without mutex_: its end may come here and now
  sr_session_run(s.session);
  std::lock_guard session(sessionMutex_);
  std::lock_guard lock(mutex_);
  session_ = nullptr;
  if (running_) problem_ = "the meter stopped sending";
  running_ = false;
  changed_.notify_all();
}

void SigrokMeter::Received(double value, const std::string& unitProblem) {
  std::lock_guard lock(mutex_);
  // The first sample is kept and later ones are dropped until Read or Start clears it, so value_
  // and unitProblem_ belong to the same sample.
  if (value_) return;
  value_ = value;
  unitProblem_ = unitProblem;
  changed_.notify_all();
}

void SigrokMeter::Ended() {
  std::lock_guard lock(mutex_);
  if (!stopping_) problem_ = "the meter stopped sending";
  running_ = false;
  changed_.notify_all();
}

bool SigrokMeter::Ready() const {
  std::lock_guard lock(mutex_);
  // A failed reading makes this false until a later Read succeeds, even while the session goes on.
  return running_ && problem_.empty();
}

std::string SigrokMeter::Problem() const {
  std::lock_guard lock(mutex_);
  return problem_;
}

double SigrokMeter::SamplesPerSecond() const {
  std::lock_guard lock(mutex_);
  return samplesPerSecond_;
}

std::string SigrokMeter::Name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

std::optional<SettingsComplaint> SigrokMeter::Fault() const {
  std::lock_guard lock(mutex_);
  return fault_;
}

void SigrokMeter::Start() {
  std::lock_guard lock(mutex_);
  // Without this, Read could return a sample from before the call, since Received keeps the
  // oldest.
  value_.reset();
}

std::optional<double> SigrokMeter::Read() {
  std::unique_lock lock(mutex_);
  // An earlier problem_ alone does not prevent a new try; a session that is not running does.
  if (!running_) {
    if (problem_.empty()) problem_ = "the meter is not measuring";
    return std::nullopt;
  }
  // The wait gives up mutex_, so Received can store a sample meanwhile. Testing running_ as well
  // ends it early when the session ends.
  if (!changed_.wait_for(lock, timeout_, [this] { return value_.has_value() || !running_; })) {
    problem_ = "no reading came within " + std::to_string(timeout_.count()) + " ms";
    return std::nullopt;
  }
  if (!value_) return std::nullopt;  // the session ended meanwhile; problem_ says so
  const double value = *value_;
  // Taken out before the unit is judged, so that after a wrong unit the next Read waits for a new
  // sample instead of meeting the same one again.
  value_.reset();
  if (!unitProblem_.empty()) {
    problem_ = unitProblem_;
    return std::nullopt;
  }
  // A good value also clears an earlier timeout or unit problem, which makes Ready true again. It
  // is returned as the meter sent it, without the settings' gain and offset.
  problem_.clear();
  return value;
}

}  // namespace marvane
