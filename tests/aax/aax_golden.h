/*
 * Holds the exact text a recording collection is expected to produce when the instrument's
 * description registers with it, so a test can compare a whole dump at once. Each line is one call
 * with its arguments, and names such as effect1, component1 and properties1 tie a call to the
 * descriptor an earlier line created. The two components match line for line except for their stem
 * formats (0x1 against 0x10002) and their NativePlugInID (PSN1 against PSN2). The assert strings
 * are single recorded lines that differ only in their line number.
 */
#pragma once
// The calls the instrument's description makes into a host's collection, in order: one effect,
// its name and category, a mono and a stereo component, the two creators, the effect under the
// bundle identifier, the manufacturer and the package version.
inline constexpr const char* kDescriptionCalls =
    "NewDescriptor -> effect1\n"
    "effect1.AddName \"ZORBIL TANQ Varnix\"\n"
    "AddPackageName \"ZORBIL TANQ Varnix\"\n"
    "effect1.AddCategory 2048\n"
    "effect1.NewComponentDescriptor -> component1\n"
    "component1.AddMIDINode field 4 local-input \"ZORBIL TANQ Varnix Midi\" mask 0x1\n"
    "component1.AddTransportNode field 5\n"
    "component1.AddAudioIn field 0\n"
    "component1.AddAudioOut field 1\n"
    "component1.AddAudioBufferLength field 2\n"
    "component1.AddPrivateData field 3 size 8\n"
    "component1.NewPropertyMap -> properties1\n"
    "properties1.AddProperty InputStemFormat 0x1\n"
    "properties1.AddProperty OutputStemFormat 0x1\n"
    "properties1.AddProperty CanBypass 1\n"
    "properties1.AddProperty ManufacturerID 'ZoTa'\n"
    "properties1.AddProperty ProductID 'VaRn'\n"
    "properties1.AddProperty NativePlugInID 'PSN1'\n"
    "properties1.AddProperty LatencyContribution 0\n"
    "component1.AddRenderRoutine routine properties1\n"
    "effect1.AddComponent component1\n"
    "effect1.NewComponentDescriptor -> component2\n"
    "component2.AddMIDINode field 4 local-input \"ZORBIL TANQ Varnix Midi\" mask 0x1\n"
    "component2.AddTransportNode field 5\n"
    "component2.AddAudioIn field 0\n"
    "component2.AddAudioOut field 1\n"
    "component2.AddAudioBufferLength field 2\n"
    "component2.AddPrivateData field 3 size 8\n"
    "component2.NewPropertyMap -> properties2\n"
    "properties2.AddProperty InputStemFormat 0x10002\n"
    "properties2.AddProperty OutputStemFormat 0x10002\n"
    "properties2.AddProperty CanBypass 1\n"
    "properties2.AddProperty ManufacturerID 'ZoTa'\n"
    "properties2.AddProperty ProductID 'VaRn'\n"
    "properties2.AddProperty NativePlugInID 'PSN2'\n"
    "properties2.AddProperty LatencyContribution 0\n"
    "component2.AddRenderRoutine routine properties2\n"
    "effect1.AddComponent component2\n"
    "effect1.AddCreationRoutine 0 routine\n"
    "effect1.AddCreationRoutine 1 routine\n"
    "AddEffect \"example.zorbiltanq.varnix\" effect1\n"
    "SetManufacturerName \"Qorvane Bazaars\"\n"
    "SetPackageVersion 0x10500\n";

// How the description reports a failed condition to the host.
inline constexpr const char* kAssertLine131 =
    "assert \"..\\..\\WDL\\IPlug\\AAX\\IPlugAAX_Describe\" line 131 \"err == AAX_SUCCESS\" flags 1";
// The module test expects this line third from the end of the record after AddEffect is made to
// fail, and registration then returns the injected code.
inline constexpr const char* kAssertLine151 =
    "assert \"..\\..\\WDL\\IPlug\\AAX\\IPlugAAX_Describe\" line 151 \"err == AAX_SUCCESS\" flags 1";
