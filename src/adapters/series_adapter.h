#pragma once
// The base of every adapter the controllers know: link settings, the 21-byte
// settings block, the request-group map and mask, answer decoding and the
// poll-time estimate.
//
// Settings block (21 bytes, 42 upper-case hex characters, byte k at characters 2k, 2k+1):
//   0..15   the family's own bytes (14..15: archive depth of archive adapters, LSB first)
//   16..18  request-group mask, groups 0..23 (maps whose groups all stay <= 23)
//   16..20  request-group mask, groups 0..39 (maps with a group above 23)
//   19 bits 4..7, 20 bits 0..3   radio-modem controller number (low, high nibble)
//   20 bit 4  reached through a radio-modem controller
//   20 bit 7  clock synchronisation by the controller
// The text only ever holds hex digits: every setter refuses a value that would
// put anything else there, and nothing reads or writes past byte 20.
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/custom_adapter.h"

inline constexpr int kSettingsBytes = 21;

class TOkv33042SeriesAdapter : public TParametersAdapter {
 public:
  explicit TOkv33042SeriesAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TOkv33042SeriesAdapterClass);

  // Inherited Assign; from another series adapter also the link fields, the
  // settings block and the kept raw parameter mask.
  void Assign(const TCustomAdapter& source) override;
  // The presets of the object's class chain, root to leaf (see adapter_class.h),
  // then the type byte of codes above 252.
  void ApplyClassDefaults() override;

  std::unique_ptr<TOkvDataBlock> ParseAnswer(std::string_view answer, TResultCode& result) override;
  std::unique_ptr<TOkvDataBlock> ParseSelected(std::string_view data) override;

  // One character per row; its code is the row's request group (0..39).
  virtual std::string GetGroupMap() const;
  // Row `index`'s value in the settings block; -1 unless the row is a settings
  // row (InSettings, Size > 0) lying inside the block.
  virtual long double GetSettingValue(uint8_t index) const;
  // Stores a settings row's value; other rows, rows reaching past the block and
  // values that have no hex form are ignored.
  virtual void SetSettingValue(uint8_t index, long double value);
  // NetAddr, or the number in the settings block where the class keeps its
  // address (TAdapterClassInfo::Address).
  virtual uint32_t GetAddress() const;
  // NetAddr := low 8 bits, then UpdateCaption. A class with an address field
  // stores the value there instead; a value wider than the field is refused
  // (nothing stored, caption unchanged).
  virtual void SetAddress(uint32_t value);
  // Rebuilds the request-group mask in the settings block from the Selected flags.
  virtual void WriteMask();
  // The 10-character request-group mask text of a parameter mask.
  virtual std::string MaskToHex(uint64_t mask) const;
  // Estimated milliseconds of one poll of the parameters in `mask`.
  virtual int PollTime(uint64_t mask) const;
  // The number of distinct request groups of the rows in `mask` (rows past
  // the group map have none).
  int RequestGroupCount(uint64_t mask) const;
  virtual bool IsArchive() const;
  // Puts a family's default meter password into the settings block; classes
  // whose class info names a password setting override it.
  virtual void ApplyDefaultPassword(std::string_view password);
  // False for a type whose rows are not written yet (see TAdapterClassInfo::Described).
  virtual bool IsDescribed() const;

  std::string ParamMaskToGroupHex(uint64_t mask) const;
  // The caption with " №" and the address (CaptionNumber) at its end.
  void UpdateCaption();
  // The number UpdateCaption shows: GetAddress, or a wider identifier where
  // the family keeps one.
  virtual std::string CaptionNumber() const;
  uint64_t GetSelectedParamsMask() const;

  bool GetClockSync() const;
  void SetClockSync(bool value);
  int GetArchiveDepth() const;
  void SetArchiveDepth(int value);
  bool GetUseRadioModemController() const;
  void SetUseRadioModemController(bool value);
  int GetRadioModemControllerNumber() const;
  void SetRadioModemControllerNumber(int16_t n);
  int64_t GetSettingsBcdNumber() const;

  // The 40-bit parameter mask of the image record. A described adapter gives
  // its Selected rows; one that is not described gives the mask it was loaded with.
  uint64_t GetParameterMask() const;
  // Selects rows by the image record's mask (rows beyond the table are
  // dropped) and keeps the raw mask for an adapter that is not described.
  void SetParameterMask(uint64_t mask);

  // The code an LK/LKX image stores this adapter under: its class's registry
  // code, else TypeCode.
  int StoredTypeCode() const;
  // The record's type byte (253 for codes above 252). For those codes settings
  // byte 0 is rewritten from the class's code first, so that no edit of the
  // settings can change the adapter's type. The image builders call it before
  // they copy the settings block.
  uint8_t PrepareTypeByte();

  // The settings block.
  const std::string& Settings() const { return Settings_; }
  // Takes a hex text of at most 42 characters (upper-cased, padded with "0");
  // false and nothing changed when it holds anything but hex digits. A longer
  // text is cut to 42 characters.
  bool SetSettings(std::string_view text);
  // A value of the settings block; kUndecodableValue when the field reaches past byte 20.
  long double ReadSetting(unsigned offset, int encoding, unsigned size) const;
  // Writes a value; false (block unchanged) when the field reaches past byte 20
  // or the value has no hex form of that type and size.
  bool WriteSetting(unsigned offset, int encoding, unsigned size, long double value);
  // A number field of the settings block (value type 1 or 0, see
  // TSettingsField); 0 when it cannot be decoded.
  uint64_t ReadSettingsNumber(const TSettingsField& field) const;
  // Writes a number field. A value wider than the field (>= 256^Size, or
  // >= 10^(2*Size) for BCD) is refused whole: false, nothing stored, since the
  // codec would keep only part of it, which is another number.
  bool WriteSettingsNumber(const TSettingsField& field, uint64_t value);
  // Settings bytes first..first+3 as an unsigned 32-bit number, least
  // significant byte first (value type 1); 0 when they leave the block.
  uint32_t GetSettingsLongWord(unsigned first) const;
  // Settings byte k (0 when k lies outside the block).
  uint8_t GetSettingsByte(unsigned k) const;
  void SetSettingsByte(unsigned k, uint8_t value);
  bool GetSettingsBit(unsigned k, unsigned bit) const;
  // Read-modify-write of one bit.
  void SetSettingsBit(unsigned k, unsigned bit, bool value);
  // Text kept as character codes, one Windows-1251 byte per character, in the
  // `count` bytes from byte `first`: the characters up to the first zero byte.
  std::string GetSettingsChars(unsigned first, unsigned count) const;
  // Stores the first `count` characters of `text` as their codes and zeros the
  // field's bytes after the last one. False, and nothing stored, when one of
  // them has no Windows-1251 code (or is a zero character) or the field leaves the block.
  bool SetSettingsChars(unsigned first, unsigned count, std::string_view text);
  // `count` characters of the settings text from character `at` (0-based), as stored.
  std::string GetSettingsDigits(size_t at, size_t count) const;
  // Writes `digits` over the settings text from character `at`, as typed. False,
  // and nothing stored, when they are not all hex digits or reach past the block.
  bool SetSettingsDigits(size_t at, std::string_view digits);
  // Sets in a group-mask text (MaskToHex) the request groups of rows first..last.
  void AddRowGroups(std::string& text, int first, int last) const;
  // A flag kept in a whole byte: "01" or "00"; false only when both digits are "0".
  bool GetSettingsFlag(unsigned k) const;
  void SetSettingsFlag(unsigned k, bool value);

  // Bits of NetAddr where a family keeps options instead of an address.
  bool GetOption(unsigned bit) const { return bit < 8 && (NetAddr >> bit & 1) != 0; }
  void SetOption(unsigned bit, bool value) {
    if (bit >= 8) return;
    NetAddr = value ? static_cast<uint8_t>(NetAddr | 1u << bit) : static_cast<uint8_t>(NetAddr & ~(1u << bit));
  }

  int Timeout = 0;  // 50 ms units
  uint8_t Retries = 3;
  uint8_t NetAddr = 1;
  int GatewayAddress = 0;
  int FrameFormat = 0;
  int InterfaceKind = 2;
  uint8_t Speed = 0;
  uint8_t GateType = 0;
  int Route = -1;
  int Coprocessor = 0;

 private:
  // What `cls` and its ancestors state, the root's first.
  void ApplyClassChain(TAdapterClass cls);

  std::string Settings_ = std::string(2 * kSettingsBytes, '0');
  uint64_t RawParameterMask_ = 0;
};

// Request-group mask bytes from settings byte 16 onward.
inline constexpr unsigned kGroupMaskByte = 16;
inline constexpr uint64_t kImageParameterMaskBits = (uint64_t{1} << 40) - 1;
