#pragma once
// GMime, opened on the first message parsed or composed rather than at start:
// the program starts without it and the libraries under it (GIO, GPGME and
// theirs). Include this header instead of <gmime/gmime.h>: it names each
// GMime and GObject routine the program calls so that the call goes through
// the opened library. A routine missing from the list is found by the linker,
// which then reports it as undefined, because the program does not link GMime.
//
// Only files compiled on their own (not in a unity batch) include it: the
// names it redefines would reach the files after it.
#include <gmime/gmime.h>

#define VR_GMIME_ROUTINES(X) \
    X(g_mime_charset_iconv_name) \
    X(g_mime_content_disposition_get_parameter) \
    X(g_mime_content_disposition_is_attachment) \
    X(g_mime_content_encoding_from_string) \
    X(g_mime_content_type_get_mime_type) \
    X(g_mime_content_type_get_parameter) \
    X(g_mime_content_type_parse) \
    X(g_mime_data_wrapper_get_encoding) \
    X(g_mime_data_wrapper_get_stream) \
    X(g_mime_data_wrapper_new_with_stream) \
    X(g_mime_data_wrapper_write_to_stream) \
    X(g_mime_format_options_free) \
    X(g_mime_format_options_new) \
    X(g_mime_format_options_set_newline_format) \
    X(g_mime_header_get_raw_value) \
    X(g_mime_header_list_get_header) \
    X(g_mime_iconv_close) \
    X(g_mime_iconv_open) \
    X(g_mime_init) \
    X(g_mime_message_add_mailbox) \
    X(g_mime_message_get_date) \
    X(g_mime_message_get_mime_part) \
    X(g_mime_message_new) \
    X(g_mime_message_part_get_message) \
    X(g_mime_message_part_get_type) \
    X(g_mime_message_set_date) \
    X(g_mime_message_set_message_id) \
    X(g_mime_message_set_mime_part) \
    X(g_mime_message_set_subject) \
    X(g_mime_multipart_add) \
    X(g_mime_multipart_get_count) \
    X(g_mime_multipart_get_part) \
    X(g_mime_multipart_get_type) \
    X(g_mime_multipart_new_with_subtype) \
    X(g_mime_object_append_header) \
    X(g_mime_object_get_content_disposition) \
    X(g_mime_object_get_content_id) \
    X(g_mime_object_get_content_type) \
    X(g_mime_object_get_header) \
    X(g_mime_object_get_header_list) \
    X(g_mime_object_get_type) \
    X(g_mime_object_set_content_type) \
    X(g_mime_object_set_content_type_parameter) \
    X(g_mime_object_set_disposition) \
    X(g_mime_object_write_to_stream) \
    X(g_mime_parser_construct_message) \
    X(g_mime_parser_new_with_stream) \
    X(g_mime_parser_options_free) \
    X(g_mime_parser_options_new) \
    X(g_mime_parser_options_set_address_compliance_mode) \
    X(g_mime_parser_options_set_fallback_charsets) \
    X(g_mime_parser_options_set_parameter_compliance_mode) \
    X(g_mime_parser_options_set_rfc2047_compliance_mode) \
    X(g_mime_parser_set_format) \
    X(g_mime_part_get_content) \
    X(g_mime_part_get_filename) \
    X(g_mime_part_get_type) \
    X(g_mime_part_new_with_type) \
    X(g_mime_part_set_content) \
    X(g_mime_part_set_content_encoding) \
    X(g_mime_part_set_content_id) \
    X(g_mime_part_set_filename) \
    X(g_mime_stream_mem_get_byte_array) \
    X(g_mime_stream_mem_get_type) \
    X(g_mime_stream_mem_new) \
    X(g_mime_stream_mem_new_with_buffer) \
    X(g_mime_stream_mem_new_with_byte_array) \
    X(g_mime_stream_mem_set_owner) \
    X(g_mime_stream_reset) \
    X(g_mime_stream_write_to_stream) \
    X(g_mime_utils_generate_message_id) \
    X(g_mime_utils_header_decode_text) \
    X(internet_address_get_name) \
    X(internet_address_group_get_members) \
    X(internet_address_group_get_type) \
    X(internet_address_list_get_address) \
    X(internet_address_list_length) \
    X(internet_address_list_parse) \
    X(internet_address_mailbox_get_addr) \
    X(internet_address_mailbox_get_type) \
    X(internet_address_mailbox_new) \
    X(internet_address_to_string) \
    X(g_object_ref) \
    X(g_object_unref) \
    X(g_type_check_instance_cast) \
    X(g_type_check_instance_is_a)

// The opened library's routines.
struct GMimeLibrary {
#define VR_GMIME_POINTER(name) decltype(&::name) name##_ = nullptr;
    VR_GMIME_ROUTINES(VR_GMIME_POINTER)
#undef VR_GMIME_POINTER
};

// GMime, opened, its routines found and the library set up on the first call
// (from any thread); throws EFileError, saying why, when it cannot be used.
const GMimeLibrary &GMime();

#ifndef VR_GMIME_LIBRARY_ITSELF
#undef g_object_ref
#define g_mime_charset_iconv_name (GMime().g_mime_charset_iconv_name_)
#define g_mime_content_disposition_get_parameter (GMime().g_mime_content_disposition_get_parameter_)
#define g_mime_content_disposition_is_attachment (GMime().g_mime_content_disposition_is_attachment_)
#define g_mime_content_encoding_from_string (GMime().g_mime_content_encoding_from_string_)
#define g_mime_content_type_get_mime_type (GMime().g_mime_content_type_get_mime_type_)
#define g_mime_content_type_get_parameter (GMime().g_mime_content_type_get_parameter_)
#define g_mime_content_type_parse (GMime().g_mime_content_type_parse_)
#define g_mime_data_wrapper_get_encoding (GMime().g_mime_data_wrapper_get_encoding_)
#define g_mime_data_wrapper_get_stream (GMime().g_mime_data_wrapper_get_stream_)
#define g_mime_data_wrapper_new_with_stream (GMime().g_mime_data_wrapper_new_with_stream_)
#define g_mime_data_wrapper_write_to_stream (GMime().g_mime_data_wrapper_write_to_stream_)
#define g_mime_format_options_free (GMime().g_mime_format_options_free_)
#define g_mime_format_options_new (GMime().g_mime_format_options_new_)
#define g_mime_format_options_set_newline_format (GMime().g_mime_format_options_set_newline_format_)
#define g_mime_header_get_raw_value (GMime().g_mime_header_get_raw_value_)
#define g_mime_header_list_get_header (GMime().g_mime_header_list_get_header_)
#define g_mime_iconv_close (GMime().g_mime_iconv_close_)
#define g_mime_iconv_open (GMime().g_mime_iconv_open_)
#define g_mime_init (GMime().g_mime_init_)
#define g_mime_message_add_mailbox (GMime().g_mime_message_add_mailbox_)
#define g_mime_message_get_date (GMime().g_mime_message_get_date_)
#define g_mime_message_get_mime_part (GMime().g_mime_message_get_mime_part_)
#define g_mime_message_new (GMime().g_mime_message_new_)
#define g_mime_message_part_get_message (GMime().g_mime_message_part_get_message_)
#define g_mime_message_part_get_type (GMime().g_mime_message_part_get_type_)
#define g_mime_message_set_date (GMime().g_mime_message_set_date_)
#define g_mime_message_set_message_id (GMime().g_mime_message_set_message_id_)
#define g_mime_message_set_mime_part (GMime().g_mime_message_set_mime_part_)
#define g_mime_message_set_subject (GMime().g_mime_message_set_subject_)
#define g_mime_multipart_add (GMime().g_mime_multipart_add_)
#define g_mime_multipart_get_count (GMime().g_mime_multipart_get_count_)
#define g_mime_multipart_get_part (GMime().g_mime_multipart_get_part_)
#define g_mime_multipart_get_type (GMime().g_mime_multipart_get_type_)
#define g_mime_multipart_new_with_subtype (GMime().g_mime_multipart_new_with_subtype_)
#define g_mime_object_append_header (GMime().g_mime_object_append_header_)
#define g_mime_object_get_content_disposition (GMime().g_mime_object_get_content_disposition_)
#define g_mime_object_get_content_id (GMime().g_mime_object_get_content_id_)
#define g_mime_object_get_content_type (GMime().g_mime_object_get_content_type_)
#define g_mime_object_get_header (GMime().g_mime_object_get_header_)
#define g_mime_object_get_header_list (GMime().g_mime_object_get_header_list_)
#define g_mime_object_get_type (GMime().g_mime_object_get_type_)
#define g_mime_object_set_content_type (GMime().g_mime_object_set_content_type_)
#define g_mime_object_set_content_type_parameter (GMime().g_mime_object_set_content_type_parameter_)
#define g_mime_object_set_disposition (GMime().g_mime_object_set_disposition_)
#define g_mime_object_write_to_stream (GMime().g_mime_object_write_to_stream_)
#define g_mime_parser_construct_message (GMime().g_mime_parser_construct_message_)
#define g_mime_parser_new_with_stream (GMime().g_mime_parser_new_with_stream_)
#define g_mime_parser_options_free (GMime().g_mime_parser_options_free_)
#define g_mime_parser_options_new (GMime().g_mime_parser_options_new_)
#define g_mime_parser_options_set_address_compliance_mode (GMime().g_mime_parser_options_set_address_compliance_mode_)
#define g_mime_parser_options_set_fallback_charsets (GMime().g_mime_parser_options_set_fallback_charsets_)
#define g_mime_parser_options_set_parameter_compliance_mode (GMime().g_mime_parser_options_set_parameter_compliance_mode_)
#define g_mime_parser_options_set_rfc2047_compliance_mode (GMime().g_mime_parser_options_set_rfc2047_compliance_mode_)
#define g_mime_parser_set_format (GMime().g_mime_parser_set_format_)
#define g_mime_part_get_content (GMime().g_mime_part_get_content_)
#define g_mime_part_get_filename (GMime().g_mime_part_get_filename_)
#define g_mime_part_get_type (GMime().g_mime_part_get_type_)
#define g_mime_part_new_with_type (GMime().g_mime_part_new_with_type_)
#define g_mime_part_set_content (GMime().g_mime_part_set_content_)
#define g_mime_part_set_content_encoding (GMime().g_mime_part_set_content_encoding_)
#define g_mime_part_set_content_id (GMime().g_mime_part_set_content_id_)
#define g_mime_part_set_filename (GMime().g_mime_part_set_filename_)
#define g_mime_stream_mem_get_byte_array (GMime().g_mime_stream_mem_get_byte_array_)
#define g_mime_stream_mem_get_type (GMime().g_mime_stream_mem_get_type_)
#define g_mime_stream_mem_new (GMime().g_mime_stream_mem_new_)
#define g_mime_stream_mem_new_with_buffer (GMime().g_mime_stream_mem_new_with_buffer_)
#define g_mime_stream_mem_new_with_byte_array (GMime().g_mime_stream_mem_new_with_byte_array_)
#define g_mime_stream_mem_set_owner (GMime().g_mime_stream_mem_set_owner_)
#define g_mime_stream_reset (GMime().g_mime_stream_reset_)
#define g_mime_stream_write_to_stream (GMime().g_mime_stream_write_to_stream_)
#define g_mime_utils_generate_message_id (GMime().g_mime_utils_generate_message_id_)
#define g_mime_utils_header_decode_text (GMime().g_mime_utils_header_decode_text_)
#define internet_address_get_name (GMime().internet_address_get_name_)
#define internet_address_group_get_members (GMime().internet_address_group_get_members_)
#define internet_address_group_get_type (GMime().internet_address_group_get_type_)
#define internet_address_list_get_address (GMime().internet_address_list_get_address_)
#define internet_address_list_length (GMime().internet_address_list_length_)
#define internet_address_list_parse (GMime().internet_address_list_parse_)
#define internet_address_mailbox_get_addr (GMime().internet_address_mailbox_get_addr_)
#define internet_address_mailbox_get_type (GMime().internet_address_mailbox_get_type_)
#define internet_address_mailbox_new (GMime().internet_address_mailbox_new_)
#define internet_address_to_string (GMime().internet_address_to_string_)
#define g_object_ref (GMime().g_object_ref_)
#define g_object_unref (GMime().g_object_unref_)
#define g_type_check_instance_cast (GMime().g_type_check_instance_cast_)
#define g_type_check_instance_is_a (GMime().g_type_check_instance_is_a_)
#endif
