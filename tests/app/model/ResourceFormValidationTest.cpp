/*
 * Runs the field validators of the machine, network and volume forms through one table. A
 * validator gets the text as typed and answers with a message, or with nothing when it has no
 * objection. Those that need a further argument are wrapped in lambdas that supply it, so that all
 * fit the one Validator type. No objection does not mean that the field is usable: empty text
 * passes wherever the table tries it, and so does blank text in several validators, which leaves
 * the decision to the form.
 */
#include "app/model/ResourceFormValidation.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "support/CaseName.h"

namespace pallinor {
namespace {

using Validator = std::function<std::optional<std::string>(std::string_view)>;

struct ValidationCase {
    std::string name;
    Validator validator;
    std::string text;
    std::optional<std::string> message;
};

class ResourceFormValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ResourceFormValidationTest, AnswersTheField) {
    // The text is printed in quotes so that leading and trailing blanks can be seen in a failure.
    EXPECT_EQ(GetParam().validator(GetParam().text), GetParam().message) << "text: \"" << GetParam().text << '"';
}

// The table further down copies these strings while it is being initialised. Objects at this level
// are initialised in the order they appear in the file, so the messages must stay above it.
const std::string cpus = "CPUs must be a whole number";
const std::string memory = "Memory must look like 2G, 8G, or 4096";
const std::string ipv4 = "Invalid IPv4 subnet format (e.g., 192.168.1.0/24)";
const std::string ipv6 = "Invalid IPv6 subnet format (e.g., fd00::/64)";
const std::string size = "Invalid size format (e.g., 100, 100M, 1G, 2T)";
// Converts to an empty optional in a row, meaning that the validator reports nothing.
const std::nullopt_t valid = std::nullopt;

// The message comes from the caller, and the rows expect it back unchanged. A field of blanks
// passes, but " 4" fails, so blanks are disregarded only when deciding whether anything was
// entered.
const Validator wholeNumber = [](std::string_view text) {
    return MachineCreateValidation::validateWholeNumber(text, cpus);
};
// Accepts digits with at most one unit letter directly after them; "2g" shows that the letter may
// be small.
const Validator machineMemory = MachineCreateValidation::validateMemory;
// Empty text and text that is empty after trimming are told apart: the first passes, the second is
// an error.
const Validator machineImage = MachineCreateValidation::validateImage;
// The list holds the names already in use. The typed name is trimmed before it is looked up, and
// letter case counts, so " dev " is taken while "Dev" is free.
const Validator machineName = [](std::string_view text) {
    return MachineCreateValidation::validateName(text, {"dev", "build"});
};
const Validator networkName = [](std::string_view text) {
    return NetworkCreateValidation::validateName(text, {"default"});
};
const Validator ipv4Subnet = NetworkCreateValidation::validateIPv4Subnet;
// Far looser than the IPv4 check: the address needs a colon and no blank, but its digits are not
// examined, so ":x:/1" passes. The prefix is read as a signed number from 0 to 128, which lets
// "+64" through and stops "-1", and one too large for 64 bits is an error.
const Validator ipv6Subnet = NetworkCreateValidation::validateIPv6Subnet;
const Validator volumeName = [](std::string_view text) {
    return VolumeCreateValidation::validateName(text, {"data"});
};
// Here the unit must be a capital, unlike in the memory field, and is optional. Blanks around a
// value are not trimmed off, so " 1G" fails although a field of nothing but blanks passes.
const Validator volumeSize = VolumeCreateValidation::validateSize;

// The network name rows depend on the order of the checks. Two blanks are reported as spaces
// because that check comes before the one for emptiness, whereas a lone tab is trimmed away and
// reported as empty. Trimming there leaves line breaks in place: "\tdefault\t" becomes the taken
// name "default", but "default\n" stays a different name and passes. The machine name check does
// trim line breaks, so " \t\n" counts as empty. A volume name may hold blanks inside it, which a
// network name may not.
const std::vector<ValidationCase> validationCases{
    {"whole_number_passes", wholeNumber, "4", valid},
    {"whole_number_with_a_leading_blank_fails_with_the_forms_message", wholeNumber, " 4", cpus},
    {"whole_number_with_a_fraction_fails", wholeNumber, "1.5", cpus},
    {"whole_number_of_blanks_only_is_left_to_the_form", wholeNumber, "   ", valid},
    {"memory_in_lower_case_passes", machineMemory, "2g", valid},
    {"memory_in_megabytes_passes", machineMemory, "4096", valid},
    {"memory_with_two_unit_letters_fails", machineMemory, "2GB", memory},
    {"memory_with_a_blank_before_the_unit_fails", machineMemory, "2 G", memory},
    {"memory_of_white_space_and_line_breaks_is_left_to_the_form", machineMemory, " \n", valid},
    {"empty_image_is_left_to_the_form", machineImage, "", valid},
    {"image_of_blanks_is_empty", machineImage, "  ", "Image cannot be empty"},
    {"image_of_a_line_break_is_empty", machineImage, "\n", "Image cannot be empty"},
    {"image_with_blanks_around_passes", machineImage, " ubuntu ", valid},
    {"machine_name_taken_after_trimming", machineName, " dev ", "Machine name already exists"},
    {"machine_name_comparison_counts_letter_case", machineName, "Dev", valid},
    {"empty_machine_name_is_left_to_the_form", machineName, "", valid},
    {"machine_name_of_white_space", machineName, " \t\n", "Name cannot be empty"},
    {"network_name_of_blanks_reports_the_spaces", networkName, "  ", "Network name cannot contain spaces"},
    {"network_name_with_an_inner_blank", networkName, "my net", "Network name cannot contain spaces"},
    {"network_name_of_a_tab", networkName, "\t", "Network name cannot be empty"},
    {"network_name_of_a_no_break_space", networkName, "\xC2\xA0", "Network name cannot be empty"},
    {"network_name_taken_after_trimming_tabs", networkName, "\tdefault\t", "Network name already exists"},
    {"network_name_keeps_its_line_break", networkName, "default\n", valid},
    {"empty_network_name_is_left_to_the_form", networkName, "", valid},
    {"ipv4_subnet_passes", ipv4Subnet, "192.168.1.0/24", valid},
    {"ipv4_host_part_need_not_be_zero", ipv4Subnet, "10.0.0.1/8", valid},
    {"ipv4_everything", ipv4Subnet, "0.0.0.0/0", valid},
    {"ipv4_leading_zero_fails", ipv4Subnet, "192.168.01.0/24", ipv4},
    {"ipv4_number_above_255_fails", ipv4Subnet, "256.0.0.0/8", ipv4},
    {"ipv4_prefix_above_32_fails", ipv4Subnet, "10.0.0.0/33", ipv4},
    {"ipv4_without_prefix_fails", ipv4Subnet, "10.0.0.0", ipv4},
    {"ipv4_is_checked_as_typed", ipv4Subnet, " 10.0.0.0/8", ipv4},
    {"ipv4_of_blanks_is_left_to_the_form", ipv4Subnet, "  ", valid},
    {"ipv6_subnet_passes", ipv6Subnet, "fd00::/64", valid},
    {"ipv6_everything", ipv6Subnet, "::/0", valid},
    {"ipv6_address_is_not_checked", ipv6Subnet, ":x:/1", valid},
    {"ipv6_trailing_slash_is_dropped", ipv6Subnet, "fd00::/64/", valid},
    {"ipv6_signed_prefix", ipv6Subnet, "fd00::/+64", valid},
    {"ipv6_prefix_above_128_fails", ipv6Subnet, "fd00::/129", ipv6},
    {"ipv6_negative_prefix_fails", ipv6Subnet, "fd00::/-1", ipv6},
    {"ipv6_prefix_beyond_64_bits_fails", ipv6Subnet, "fd00::/99999999999999999999", ipv6},
    {"ipv6_without_prefix_fails", ipv6Subnet, "fd00::", ipv6},
    {"ipv6_with_a_blank_fails", ipv6Subnet, "fd00 ::/64", ipv6},
    {"ipv6_prefix_not_a_number_fails", ipv6Subnet, "2001:db8::/x", ipv6},
    {"ipv6_starting_with_the_slash_fails", ipv6Subnet, "/64", ipv6},
    {"ipv6_without_colon_fails", ipv6Subnet, "fd00/64", ipv6},
    {"empty_volume_name_is_left_to_the_form", volumeName, "", valid},
    {"volume_name_of_a_tab", volumeName, "\t", "Volume name cannot be empty"},
    {"volume_name_taken_after_trimming", volumeName, " data ", "Volume name already exists"},
    {"volume_name_may_hold_blanks", volumeName, "my data", valid},
    {"volume_size_in_megabytes_passes", volumeSize, "100M", valid},
    {"volume_size_in_bytes_passes", volumeSize, "100", valid},
    {"volume_size_in_terabytes_passes", volumeSize, "2T", valid},
    {"volume_size_unit_must_be_a_capital", volumeSize, "100m", size},
    {"volume_size_fraction_fails", volumeSize, "1.5G", size},
    {"volume_size_is_checked_as_typed", volumeSize, " 1G", size},
    {"volume_size_of_blanks_is_left_to_the_form", volumeSize, "  ", valid},
};

INSTANTIATE_TEST_SUITE_P(Table, ResourceFormValidationTest, ::testing::ValuesIn(validationCases), test::CaseName());

} // namespace
} // namespace pallinor
