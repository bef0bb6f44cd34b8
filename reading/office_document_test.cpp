// reading/office_document_test.cpp - the text of .docx and .odt documents:
// each rule on parts the tests write, the documents a word processor wrote,
// and every damaged or hostile archive that must be refused.
#include "reading/office_document.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reading/test_files.h"
#include "reading/test_zip.h"

namespace {

const char* name_of(office_reading reading) {
  switch (reading) {
  case office_reading::text:
    return "text";
  case office_reading::not_document:
    return "not_document";
  case office_reading::damaged:
    return "damaged";
  case office_reading::old_or_protected:
    return "old_or_protected";
  case office_reading::read_failed:
    return "read_failed";
  case office_reading::no_memory:
    return "no_memory";
  case office_reading::no_library:
    return "no_library";
  }
  return "?";
}

struct reading {
  office_reading result;
  std::string text;
};

void append_text(void* context, const char* bytes, std::size_t length) {
  EXPECT_GT(length, 0u) << "an empty piece";
  static_cast<std::string*>(context)->append(bytes, length);
}

// Reads `bytes` as the program reads a document: from a file on disk.
reading read_bytes(const std::string& bytes,
                   const office_limits& limits = document_limits) {
  temp_dir dir;
  std::string path = dir.write("document", bytes);
  int fd = open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  reading r;
  r.result = read_office_text(fd, {append_text, &r.text}, limits);
  close(fd);
  return r;
}

// ---------------------------------------------------------------------------
// Documents of the tests' own making, with the parts a word processor puts
// beside the text.

const char w_namespaces[] =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/"
    "wordprocessingDrawing\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/"
    "wordprocessingShape\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " mc:Ignorable=\"wps\"";

const char xml_declaration[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

std::string document_xml(const std::string& body) {
  return std::string(xml_declaration) + "<w:document" + w_namespaces +
         "><w:body>" + body + "<w:sectPr><w:pgSz w:w=\"11906\"/></w:sectPr>" +
         "</w:body></w:document>";
}

std::string notes_xml(const char* root, const char* note,
                      const std::string& notes) {
  return std::string(xml_declaration) + "<w:" + root + w_namespaces + ">" +
         "<w:" + note + " w:type=\"separator\" w:id=\"-1\"><w:p><w:r>" +
         "<w:separator/><w:t>separator</w:t></w:r></w:p></w:" + note + ">" +
         "<w:" + note + " w:type=\"continuationSeparator\" w:id=\"0\"><w:p>" +
         "<w:r><w:continuationSeparator/><w:t>continued</w:t></w:r></w:p>" +
         "</w:" + note + ">" + notes + "</w:" + root + ">";
}

std::string content_types(const char* main_type) {
  return std::string(xml_declaration) +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
         "content-types\"><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override "
         "PartName=\"/word/document.xml\" ContentType=\"" +
         main_type + "\"/></Types>";
}

const char docx_type[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml."
    "document.main+xml";

std::vector<zip_entry> docx_entries(const std::string& document,
                                    const char* type = docx_type) {
  return {
      {"[Content_Types].xml", content_types(type)},
      {"_rels/.rels",
       std::string(xml_declaration) +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
           "2006/relationships\"><Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
           "relationships/officeDocument\" Target=\"word/document.xml\"/>"
           "</Relationships>"},
      {"word/document.xml", document},
      {"word/styles.xml",
       std::string(xml_declaration) + "<w:styles" + w_namespaces + "/>"},
  };
}

std::string docx(const std::string& body,
                 const std::vector<zip_entry>& more = {}) {
  std::vector<zip_entry> entries = docx_entries(document_xml(body));
  entries.insert(entries.end(), more.begin(), more.end());
  return zip_archive(entries);
}

const char odf_namespaces[] =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\""
    " office:version=\"1.3\"";

const char odt_type[] = "application/vnd.oasis.opendocument.text";

std::string content_xml(const std::string& text) {
  return std::string(xml_declaration) + "<office:document-content" +
         odf_namespaces +
         "><office:automatic-styles><style:style "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "style:name=\"P1\"/></office:automatic-styles><office:body>"
         "<office:text><text:sequence-decls/>" +
         text + "</office:text></office:body></office:document-content>";
}

std::string manifest_xml(const std::string& content_entry_extra = "") {
  return std::string(xml_declaration) +
         "<manifest:manifest "
         "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
         " manifest:version=\"1.3\"><manifest:file-entry "
         "manifest:full-path=\"/\""
         " manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
         "<manifest:file-entry manifest:full-path=\"content.xml\" "
         "manifest:media-type=\"text/xml\">" +
         content_entry_extra + "</manifest:file-entry></manifest:manifest>";
}

std::vector<zip_entry> odt_entries(const std::string& content,
                                   const char* type = odt_type) {
  zip_entry mimetype{"mimetype", type};
  mimetype.deflated = 0;
  return {mimetype,
          {"content.xml", content},
          {"styles.xml", std::string(xml_declaration) +
                             "<office:document-styles" + odf_namespaces + "/>"},
          {"META-INF/manifest.xml", manifest_xml()}};
}

std::string odt(const std::string& text) {
  return zip_archive(odt_entries(content_xml(text)));
}

// ---------------------------------------------------------------------------

TEST(OfficeDocumentTest, ClassifiesDocumentStarts) {
  static const struct {
    const char* bytes;
    std::size_t length;
    document_start start;
  } cases[] = {
      {"PK\3\4\24\0\0\0", 8, document_start::zip_archive},
      {"PK\3\4", 4, document_start::zip_archive},
      {"PK\3", 3, document_start::plain},
      {"PK\5\6\0\0\0\0", 8, document_start::plain},  // an empty zip
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8, document_start::old_binary},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7, document_start::plain},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE0", 8, document_start::plain},
      {"PKZIP is a name.", 16, document_start::plain},
      {"", 0, document_start::plain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bytes, c.length));
    EXPECT_EQ(c.start,
              classify_document_start(
                  reinterpret_cast<const unsigned char*>(c.bytes), c.length));
  }
}

// One rule of the .docx text per case.
TEST(OfficeDocumentTest, ReadsDocxBodies) {
  // clang-format off
  static const struct {
    const char* rule;
    const char* body;
    const char* text;
  } cases[] = {
      {"runs joined with nothing between, a run boundary inside a word",
       "<w:p w:rsidR=\"00A1\" w:rsidRDefault=\"00A1\"><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>"
       "<w:r w:rsidR=\"00B2\"><w:rPr><w:b/><w:bCs/></w:rPr><w:t>Intro</w:t></w:r>"
       "<w:r><w:rPr><w:i/></w:rPr><w:t>duction</w:t></w:r></w:p>"
       "<w:p><w:r><w:t xml:space=\"preserve\">The text </w:t></w:r>"
       "<w:proofErr w:type=\"spellStart\"/><w:r><w:t>beg</w:t></w:r>"
       "<w:proofErr w:type=\"spellEnd\"/><w:r><w:t>ins.</w:t></w:r></w:p>",
       "Introduction\n\nThe text begins.\n\n"},
      {"an empty paragraph is its empty line",
       "<w:p/><w:p><w:r><w:t>A.</w:t></w:r></w:p>",
       "\n\nA.\n\n"},
      {"tabs, line breaks and hyphens",
       "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t>"
       "<w:br w:type=\"page\"/><w:t>d</w:t><w:cr/><w:t>e</w:t><w:noBreakHyphen/>"
       "<w:t>f</w:t><w:softHyphen/><w:t>g</w:t><w:ptab w:alignment=\"right\"/>"
       "<w:t>h</w:t></w:r></w:p>",
       "a\tb\nc\nd\ne-fg\th\n\n"},
      {"a tab stop is no text",
       "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/>"
       "<w:tab w:val=\"right\" w:pos=\"9000\"/></w:tabs></w:pPr>"
       "<w:r><w:t>Left</w:t></w:r><w:r><w:tab/><w:t>right</w:t></w:r></w:p>",
       "Left\tright\n\n"},
      {"hyphen characters, and line ends inside w:t",
       "<w:p><w:r><w:t>co\xE2\x80\x91op hy\xC2\xADphen\nnext \xC3\xA9t\xC3\xA9</w:t></w:r></w:p>",
       "co-op hyphen next \xC3\xA9t\xC3\xA9\n\n"},
      {"tracked changes read as accepted",
       "<w:p><w:r><w:t xml:space=\"preserve\">Kept </w:t></w:r>"
       "<w:ins w:id=\"1\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:r>"
       "<w:t xml:space=\"preserve\">inserted </w:t></w:r></w:ins>"
       "<w:del w:id=\"2\" w:author=\"A\"><w:r><w:delText xml:space=\"preserve\">deleted </w:delText>"
       "</w:r></w:del><w:moveFrom w:id=\"3\" w:author=\"A\"><w:r><w:t>moved away </w:t></w:r>"
       "</w:moveFrom><w:r><w:t>text</w:t></w:r><w:moveTo w:id=\"4\" w:author=\"A\"><w:r>"
       "<w:t xml:space=\"preserve\"> moved here</w:t></w:r></w:moveTo><w:r><w:t>.</w:t></w:r></w:p>",
       "Kept inserted text moved here.\n\n"},
      {"a deleted paragraph mark joins its paragraph to the next",
       "<w:p><w:pPr><w:rPr><w:del w:id=\"5\" w:author=\"A\"/></w:rPr></w:pPr>"
       "<w:r><w:t xml:space=\"preserve\">One </w:t></w:r></w:p>"
       "<w:bookmarkStart w:id=\"0\" w:name=\"x\"/>"
       "<w:p><w:r><w:t>paragraph.</w:t></w:r></w:p>"
       "<w:p><w:pPr><w:rPr><w:moveFrom w:id=\"6\" w:author=\"A\"/></w:rPr></w:pPr>"
       "<w:del w:id=\"7\" w:author=\"A\"><w:r><w:delText>Gone.</w:delText></w:r></w:del></w:p>"
       "<w:p><w:r><w:t>Next.</w:t></w:r></w:p>",
       "One paragraph.\n\nNext.\n\n"},
      {"a deleted mark before a table, in a cell's last paragraph or at the end",
       "<w:p><w:pPr><w:rPr><w:del/></w:rPr></w:pPr><w:r><w:t>Before.</w:t></w:r></w:p>"
       "<w:tbl><w:tr><w:tc><w:p><w:pPr><w:rPr><w:del/></w:rPr></w:pPr><w:r><w:t>Cell.</w:t></w:r></w:p></w:tc>"
       "<w:tc><w:p><w:r><w:t>Next cell.</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
       "<w:p><w:pPr><w:rPr><w:del/></w:rPr></w:pPr><w:r><w:t>Last.</w:t></w:r></w:p>",
       "Before.\n\nCell.\n\nNext cell.\n\nLast.\n\n"},
      {"a field shows its result, never its code",
       "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
       "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t xml:space=\"preserve\"> of </w:t></w:r>"
       "<w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:t>9</w:t></w:r></w:fldSimple>"
       "<w:r><w:t>.</w:t></w:r></w:p>",
       "Page 7 of 9.\n\n"},
      {"a field in another field's code is code; a field without a result shows nothing",
       "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>IF </w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>MERGEFIELD x</w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>inner</w:t><w:tab/></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:instrText> = 1 </w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>Outer</w:t></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>TC x</w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t> result.</w:t></w:r></w:p>",
       "Outer result.\n\n"},
      {"a text box where it stands, once: the first choice, never the fallback",
       "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:r><mc:AlternateContent>"
       "<mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><wp:docPr id=\"1\" name=\"Text Box 1\" descr=\"alt\"/>"
       "<wps:wsp><wps:txbx><w:txbxContent><w:p><w:r><w:t>Box one.</w:t></w:r></w:p></w:txbxContent>"
       "</wps:txbx></wps:wsp></wp:anchor></w:drawing></mc:Choice>"
       "<mc:Choice Requires=\"v\"><w:pict><w:txbxContent><w:p><w:r><w:t>Second choice.</w:t></w:r></w:p>"
       "</w:txbxContent></w:pict></mc:Choice>"
       "<mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r><w:t>Box one.</w:t></w:r></w:p>"
       "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>"
       "<w:r><w:t>after.</w:t></w:r></w:p>"
       "<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r><w:t>Old box.</w:t></w:r></w:p>"
       "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>",
       "Before Box one.\n\nafter.\n\nOld box.\n\n\n\n"},
      {"table cells row by row, cell by cell, nested tables where they stand",
       "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/>"
       "</w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\"/></w:tcPr><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc>"
       "<w:tc><w:tbl><w:tr><w:tc><w:p><w:r><w:t>b1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b2</w:t>"
       "</w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr>"
       "<w:tr><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>d</w:t></w:r></w:p></w:tc>"
       "</w:tr></w:tbl><w:p/>",
       "a\n\nb1\n\nb2\n\n\n\nc\n\nd\n\n\n\n"},
      {"list numbers, comment marks, symbols and bookmarks are no text",
       "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
       "<w:commentRangeStart w:id=\"0\"/><w:r><w:t>Item</w:t></w:r><w:commentRangeEnd w:id=\"0\"/>"
       "<w:r><w:commentReference w:id=\"0\"/></w:r><w:r><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>"
       "<w:t>.</w:t></w:r></w:p>",
       "Item.\n\n"},
      {"a prefix stands for the namespace bound to it where it stands",
       "<w:p><w:r xmlns:w=\"http://example.com/not-word\"><w:t>Not Word.</w:t></w:r>"
       "<w:r><w:t>Word</w:t></w:r><r xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
       "<t>, by default</t><r xmlns=\"\"><t>no namespace</t></r></r><w:r><w:t>.</w:t></w:r></w:p>",
       "Word, by default.\n\n"},
      {"content controls, hyperlinks and smart tags hold runs",
       "<w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent><w:p><w:hyperlink r:id=\"rId5\">"
       "<w:r><w:t>Linked</w:t></w:r></w:hyperlink><w:smartTag w:element=\"place\"><w:r><w:t> place</w:t>"
       "</w:r></w:smartTag><w:r><w:t>.</w:t></w:r></w:p></w:sdtContent></w:sdt>",
       "Linked place.\n\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    reading r = read_bytes(docx(c.body));
    EXPECT_STREQ("text", name_of(r.result));
    EXPECT_EQ(c.text, r.text);
  }
}

// One rule of the .odt text per case.
TEST(OfficeDocumentTest, ReadsOdtBodies) {
  // clang-format off
  static const struct {
    const char* rule;
    const char* body;
    const char* text;
  } cases[] = {
      {"headings and paragraphs, spans joined with nothing between",
       "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">Title</text:h>"
       "<text:p text:style-name=\"P1\">First <text:span text:style-name=\"T1\">wo</text:span>rd.</text:p>"
       "<text:p/>",
       "Title\n\nFirst word.\n\n\n\n"},
      {"spaces by their count, tabs and line breaks",
       "<text:p>a<text:s/>b<text:s text:c=\"3\"/>c<text:tab/>d<text:line-break/>e</text:p>",
       "a b   c\td\ne\n\n"},
      {"white space collapses, none at the start of a paragraph",
       "<text:p>\n   Hello\n   world <text:span> again</text:span>\t</text:p>",
       "Hello world again \n\n"},
      {"hyphen characters",
       "<text:p>co\xE2\x80\x91op hy\xC2\xADphen</text:p>",
       "co-op hyphen\n\n"},
      {"tracked changes read as accepted: the deleted text kept aside is left out",
       "<text:tracked-changes><text:changed-region text:id=\"ct1\"><text:deletion><office:change-info>"
       "<dc:creator>A</dc:creator></office:change-info><text:p>Deleted words.</text:p></text:deletion>"
       "</text:changed-region><text:changed-region text:id=\"ct2\"><text:insertion><office:change-info>"
       "<dc:creator>A</dc:creator></office:change-info></text:insertion></text:changed-region>"
       "</text:tracked-changes><text:p>Kept <text:change text:change-id=\"ct1\"/>"
       "<text:change-start text:change-id=\"ct2\"/>inserted<text:change-end text:change-id=\"ct2\"/>"
       " text.</text:p>",
       "Kept inserted text.\n\n"},
      {"notes after the body, footnotes then endnotes, each in order, citations left out",
       "<text:p>Body<text:note text:id=\"n1\" text:note-class=\"endnote\"><text:note-citation>i"
       "</text:note-citation><text:note-body><text:p>End note.</text:p></text:note-body></text:note>"
       " text<text:note text:id=\"n2\" text:note-class=\"footnote\"><text:note-citation>1"
       "</text:note-citation><text:note-body><text:p>First note.</text:p><text:p>Its second paragraph."
       "</text:p></text:note-body></text:note> and<text:note text:id=\"n3\" text:note-class=\"footnote\">"
       "<text:note-citation text:label=\"*\">*</text:note-citation><text:note-body><text:p>Second note."
       "</text:p></text:note-body></text:note>.</text:p>",
       "Body text and.\n\nFirst note.\n\nIts second paragraph.\n\nSecond note.\n\nEnd note.\n\n"},
      {"annotations left out",
       "<text:p>Seen<office:annotation office:name=\"c1\"><dc:creator>A</dc:creator><dc:date>2024-01-01"
       "</dc:date><text:p>A comment.</text:p></office:annotation> text<office:annotation-end "
       "office:name=\"c1\"/>.</text:p>",
       "Seen text.\n\n"},
      {"table cells in reading order; a frame's text where it stands, its alternative text left out",
       "<table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"2\"/>"
       "<table:table-header-rows><table:table-row><table:table-cell><text:p>h1</text:p></table:table-cell>"
       "<table:table-cell><text:p>h2</text:p></table:table-cell></table:table-row></table:table-header-rows>"
       "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a</text:p></table:table-cell>"
       "<table:covered-table-cell/><table:table-cell><text:p>b</text:p></table:table-cell></table:table-row>"
       "</table:table><text:p>Before <draw:frame draw:name=\"F\"><svg:title>Alt title</svg:title>"
       "<svg:desc>Alt text</svg:desc><draw:text-box><text:p>Boxed.</text:p></draw:text-box></draw:frame>"
       "after.</text:p>",
       "h1\n\nh2\n\na\n\nb\n\nBefore Boxed.\n\nafter.\n\n"},
      {"list numbers, scripts and embedded pictures left out",
       "<text:list><text:list-item><text:p><text:number>1.</text:number>Item.</text:p></text:list-item>"
       "</text:list><text:h text:outline-level=\"1\"><text:number>2</text:number>Heading</text:h>"
       "<text:p>Picture<draw:frame><draw:image><office:binary-data>iVBORw0KGgo=</office:binary-data>"
       "</draw:image></draw:frame><text:script script:language=\"js\">alert(1)</text:script>.</text:p>",
       "Item.\n\nHeading\n\nPicture.\n\n"},
      {"fields show their values; page breaks and bookmarks are no text",
       "<text:p>Page <text:page-number text:select-page=\"current\">3</text:page-number> of"
       "<text:s/><text:page-count>9</text:page-count>.<text:soft-page-break/>"
       "<text:bookmark text:name=\"x\"/></text:p>",
       "Page 3 of 9.\n\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    reading r = read_bytes(odt(c.body));
    EXPECT_STREQ("text", name_of(r.result));
    EXPECT_EQ(c.text, r.text);
  }
}

// 20 bytes of markup can ask for any number of spaces; the scanner reads
// any run of blanks as one space, so past 1024 they are left out.
TEST(OfficeDocumentTest, BoundsOdtSpaceCounts) {
  static const struct {
    const char* count;
    std::size_t spaces;
  } cases[] = {
      {"1", 1},  {"1024", 1024}, {"1025", 1024}, {"99999999999999999999", 1},
      {"-5", 0}, {"x", 1},       {"", 1},        {"0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    reading r = read_bytes(odt(std::string("<text:p>a<text:s text:c=\"") +
                               c.count + "\"/>b</text:p>"));
    EXPECT_STREQ("text", name_of(r.result));
    EXPECT_EQ("a" + std::string(c.spaces, ' ') + "b\n\n", r.text);
  }
}

TEST(OfficeDocumentTest, ReadsDocxNotesInTheOrderOfTheirReferences) {
  // The body refers to footnote 2, endnote 1, footnote 1 (twice), footnote 4
  // in a deletion, and never to footnote 3.
  const std::string body =
      "<w:p><w:r><w:t>Body</w:t></w:r><w:r><w:rPr><w:rStyle "
      "w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference "
      "w:id=\"2\"/></w:r><w:r><w:t xml:space=\"preserve\"> "
      "text</w:t></w:r><w:r><w:endnoteReference w:id=\"1\"/></w:r><w:r>"
      "<w:footnoteReference w:id=\"1\"/></w:r><w:del w:id=\"9\"><w:r>"
      "<w:footnoteReference w:id=\"4\"/></w:r></w:del><w:r><w:t>.</w:t>"
      "</w:r></w:p><w:p><w:r><w:t>Again</w:t><w:footnoteReference "
      "w:id=\"1\"/><w:t>.</w:t></w:r></w:p>";
  auto note = [](const char* element, const char* id, const char* text) {
    return std::string("<w:") + element + " w:id=\"" + id +
           "\"><w:p><w:pPr><w:pStyle w:val=\"FootnoteText\"/></w:pPr><w:r>"
           "<w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr>"
           "<w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\"> " +
           text + "</w:t></w:r></w:p></w:" + element + ">";
  };
  std::string footnotes =
      notes_xml("footnotes", "footnote",
                note("footnote", "1", "First note.") +
                    note("footnote", "2", "Second note.") +
                    note("footnote", "3", "Unused note.") +
                    note("footnote", "4", "Deleted note.") +
                    note("footnote", "2", "A second footnote 2."));
  std::string endnotes =
      notes_xml("endnotes", "endnote",
                note("endnote", "1", "End note.") +
                    "<w:endnote w:id=\"2\"><w:p><w:r><w:t>Unused.</w:t></w:r>"
                    "</w:p></w:endnote>");
  std::string comments =
      std::string(xml_declaration) + "<w:comments" + w_namespaces +
      "><w:comment w:id=\"0\"><w:p><w:r><w:t>A comment.</w:t></w:r></w:p>"
      "</w:comment></w:comments>";
  std::string header = std::string(xml_declaration) + "<w:hdr" + w_namespaces +
                       "><w:p><w:r><w:t>Header.</w:t></w:r></w:p></w:hdr>";
  reading r = read_bytes(docx(body, {{"word/footnotes.xml", footnotes},
                                     {"word/endnotes.xml", endnotes},
                                     {"word/comments.xml", comments},
                                     {"word/header1.xml", header},
                                     {"word/footer1.xml", header}}));
  EXPECT_STREQ("text", name_of(r.result));
  EXPECT_EQ(
      "Body text.\n\nAgain.\n\n Second note.\n\n First note.\n\n End "
      "note.\n\n",
      r.text);

  // References with no notes part are no text.
  r = read_bytes(docx(body));
  EXPECT_STREQ("text", name_of(r.result));
  EXPECT_EQ("Body text.\n\nAgain.\n\n", r.text);
}

// What makes a .docx or an .odt is its parts: never a prefix, a name or a
// content type.
TEST(OfficeDocumentTest, ReadsEveryFormOfTheSameDocument) {
  const char* const text = "Kept text.\n\nSecond.\n\n";
  const std::string body =
      "<w:p><w:r><w:t>Kept text.</w:t></w:r></w:p><w:p><w:r><w:t>Second."
      "</w:t></w:r></w:p>";
  std::string other_prefix =
      std::string(xml_declaration) +
      "<doc:document xmlns:doc=\"http://schemas.openxmlformats.org/"
      "wordprocessingml/2006/main\"><doc:body><doc:p><doc:r><doc:t>Kept "
      "text.</doc:t></doc:r></doc:p><p xmlns=\"http://schemas.openxmlformats."
      "org/wordprocessingml/2006/main\"><r><t>Second.</t></r></p>"
      "</doc:body></doc:document>";
  std::string strict =
      std::string(xml_declaration) +
      "<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/"
      "main\"><w:body>" +
      body + "</w:body></w:document>";
  std::string wrong_namespace =
      std::string(xml_declaration) +
      "<w:document xmlns:w=\"http://example.com/not-word\"><w:body>" + body +
      "</w:body></w:document>";
  const std::string odt_body =
      "<text:p>Kept text.</text:p><text:p>Second.</text:p>";
  std::string odt_prefixes =
      std::string(xml_declaration) +
      "<o:document-content "
      "xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><o:body>"
      "<o:text><t:p>Kept text.</t:p><t:p>Second.</t:p></o:text></o:body>"
      "</o:document-content>";
  std::vector<zip_entry> odt_deflated_mimetype =
      odt_entries(content_xml(odt_body));
  odt_deflated_mimetype[0].deflated = 1;
  std::vector<zip_entry> docx_alone = {
      {"word/document.xml", document_xml(body)}};
  static const char* const templates[] = {
      "application/vnd.openxmlformats-officedocument.wordprocessingml."
      "template.main+xml",
      "application/vnd.ms-word.document.macroEnabled.main+xml",
      "application/vnd.ms-word.template.macroEnabledTemplate.main+xml"};

  const struct {
    const char* form;
    std::string bytes;
    const char* text;
  } cases[] = {
      {".docx", docx(body), text},
      {".dotx", zip_archive(docx_entries(document_xml(body), templates[0])),
       text},
      {".docm", zip_archive(docx_entries(document_xml(body), templates[1])),
       text},
      {".dotm", zip_archive(docx_entries(document_xml(body), templates[2])),
       text},
      {".docx with the document part alone", zip_archive(docx_alone), text},
      {".docx with other prefixes", zip_archive(docx_entries(other_prefix)),
       text},
      {"strict .docx", zip_archive(docx_entries(strict)), text},
      {".docx whose elements are of another namespace",
       zip_archive(docx_entries(wrong_namespace)), ""},
      {".odt", odt(odt_body), text},
      {".ott",
       zip_archive(odt_entries(content_xml(odt_body),
                               "application/vnd.oasis.opendocument.text-"
                               "template")),
       text},
      {".odt with other prefixes", zip_archive(odt_entries(odt_prefixes)),
       text},
      {".odt with a deflated mimetype", zip_archive(odt_deflated_mimetype),
       text},
      {".odt in UTF-16",
       zip_archive(odt_entries("\xFF\xFE" +
                               [&] {
                                 std::string utf8 = content_xml(odt_body);
                                 utf8.replace(utf8.find("UTF-8"), 5, "UTF-16");
                                 std::string utf16;
                                 for (char c : utf8)
                                   utf16 += std::string(1, c) + '\0';
                                 return utf16;
                               }())),
       text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    reading r = read_bytes(c.bytes);
    EXPECT_STREQ("text", name_of(r.result));
    EXPECT_EQ(c.text, r.text);
  }
}

// Readable archives that are no .docx and no .odt are compared as bytes:
// nothing of them reaches the sink.
TEST(OfficeDocumentTest, LeavesOtherArchivesToBeComparedAsBytes) {
  zip_entry epub_type{"mimetype", "application/epub+zip"};
  epub_type.deflated = 0;
  zip_entry encrypted{"secret.txt", "Hidden."};
  encrypted.flag = 1;
  std::vector<zip_entry> mimetype_second =
      odt_entries(content_xml("<text:p>Text.</text:p>"));
  std::swap(mimetype_second[0], mimetype_second[1]);
  const struct {
    const char* kind;
    std::string bytes;
  } cases[] = {
      {".xlsx", zip_archive({{"[Content_Types].xml", "<Types/>"},
                             {"xl/workbook.xml", "<workbook/>"},
                             {"xl/worksheets/sheet1.xml", "<worksheet/>"}})},
      {".epub", zip_archive({epub_type,
                             {"META-INF/container.xml", "<container/>"},
                             {"OEBPS/chapter.xhtml", "<html/>"}})},
      {".ods", zip_archive(odt_entries(content_xml(""),
                                       "application/vnd.oasis."
                                       "opendocument.spreadsheet"))},
      {"an .odt whose mimetype isn't its first entry",
       zip_archive(mimetype_second)},
      {"a zip of a text file", zip_archive({{"notes.txt", "Plain text."}})},
      {"a zip with an encrypted entry", zip_archive({encrypted})},
      {"a .docx part under another name",
       zip_archive({{"word/Document.xml", document_xml("")}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    reading r = read_bytes(c.bytes);
    EXPECT_STREQ("not_document", name_of(r.result));
    EXPECT_EQ("", r.text);
  }
}

// A body whose text stands `depth` elements deep.
std::string nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth - 5; ++i) {  // w:document, w:body; w:p, w:r, w:t
    open += "<w:customXml>";
    close = "</w:customXml>" + close;
  }
  return open + "<w:p><w:r><w:t>Deep.</w:t></w:r></w:p>" + close;
}

std::string many_entries(int count) {
  std::vector<zip_entry> entries =
      docx_entries(document_xml("<w:p><w:r><w:t>Text.</w:t></w:r></w:p>"));
  while (static_cast<int>(entries.size()) < count) {
    zip_entry e{"media/image" + std::to_string(entries.size()) + ".png", ""};
    e.deflated = 0;
    entries.push_back(e);
  }
  return zip_archive(entries);
}

// The bounds themselves: a document at the bound is read.
TEST(OfficeDocumentTest, ReadsDocumentsAtTheBounds) {
  std::string document = document_xml(nested(max_depth));
  office_limits exact = document_limits;
  exact.part_bytes = static_cast<std::int64_t>(document.size());
  reading r = read_bytes(zip_archive(docx_entries(document)), exact);
  EXPECT_STREQ("text", name_of(r.result));
  EXPECT_EQ("Deep.\n\n", r.text);

  r = read_bytes(many_entries(10000));
  EXPECT_STREQ("text", name_of(r.result));
  EXPECT_EQ("Text.\n\n", r.text);
}

std::string billion_laughs() {
  std::string doctype = "<!DOCTYPE w:document [<!ENTITY lol \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    std::string previous = i == 1 ? "lol" : "lol" + std::to_string(i - 1);
    doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j)
      doctype += "&" + previous + ";";
    doctype += "\">";
  }
  doctype += "]>";
  return std::string(xml_declaration) + doctype + "<w:document" + w_namespaces +
         "><w:body><w:p><w:r><w:t>&lol9;</w:t></w:r></w:p>" +
         "</w:body></w:document>";
}

std::string with_prolog(const std::string& prolog) {
  return std::string(xml_declaration) + prolog + "<w:document" + w_namespaces +
         "><w:body><w:p><w:r><w:t>&x;</w:t></w:r></w:p>" +
         "</w:body></w:document>";
}

std::string docx_with_document(const std::string& document) {
  return zip_archive(docx_entries(document));
}

// A change to the document part's entry, in an otherwise sound .docx.
std::string docx_with_changed_entry(void (*change)(zip_entry*)) {
  std::vector<zip_entry> entries =
      docx_entries(document_xml("<w:p><w:r><w:t>Some text of the "
                                "document.</w:t></w:r></w:p>"));
  change(&entries[2]);
  return zip_archive(entries);
}

std::string footnote_references(int count) {
  std::string body = "<w:p><w:r>";
  for (int i = 0; i < count; ++i) {
    body += "<w:footnoteReference w:id=\"" + std::to_string(i) + "\"/>";
  }
  return docx(body + "</w:r></w:p>");
}

// Every damaged or hostile document ends the same way; nothing in it is
// expanded or loaded, and the limits hold.
TEST(OfficeDocumentTest, RefusesDamagedAndHostileDocuments) {
  zip_entry encrypted_manifest{
      "META-INF/manifest.xml",
      manifest_xml("<manifest:encryption-data manifest:checksum-type=\"SHA1/"
                   "1K\" manifest:checksum=\"x\"><manifest:algorithm "
                   "manifest:algorithm-name=\"Blowfish CFB\" "
                   "manifest:initialisation-vector=\"x\"/>"
                   "</manifest:encryption-data>")};
  std::vector<zip_entry> encrypted_odt =
      odt_entries(content_xml("<text:p>Secret.</text:p>"));
  encrypted_odt[3] = encrypted_manifest;
  std::vector<zip_entry> odt_without_content = odt_entries("");
  odt_without_content.erase(odt_without_content.begin() + 1);
  std::vector<zip_entry> odt_malformed_manifest =
      odt_entries(content_xml("<text:p>Text.</text:p>"));
  odt_malformed_manifest[3].data = "<manifest:manifest";

  const struct {
    const char* kind;
    std::string bytes;
    office_reading result;
  } cases[] = {
      {"a bad CRC", docx_with_changed_entry([](zip_entry* e) {
         e->crc = crc_of(e->data) ^ 1;
       }),
       office_reading::damaged},
      {"a stored entry whose bytes changed",
       docx_with_changed_entry([](zip_entry* e) {
         e->deflated = 0;
         e->compressed = e->data;
         e->compressed[e->compressed.size() / 2] ^= 0x20;
       }),
       office_reading::damaged},
      {"deflated data that isn't deflate",
       docx_with_changed_entry(
           [](zip_entry* e) { e->compressed = std::string(64, '\xFF'); }),
       office_reading::damaged},
      {"deflated data ending before the size it says",
       docx_with_changed_entry([](zip_entry* e) {
         e->size = static_cast<std::int64_t>(e->data.size()) + 100;
       }),
       office_reading::damaged},
      {"an unclosed element",
       docx_with_document(std::string(xml_declaration) + "<w:document" +
                          w_namespaces + "><w:body><w:p>"),
       office_reading::damaged},
      {"mismatched elements", docx("<w:p><w:r></w:p></w:r>"),
       office_reading::damaged},
      {"an empty part", docx_with_document(""), office_reading::damaged},
      {"an undefined entity", docx("<w:p><w:r><w:t>&nbsp;</w:t></w:r></w:p>"),
       office_reading::damaged},
      {"an unbound prefix", docx("<x:p/>"), office_reading::damaged},
      {"an unbound attribute prefix", docx("<w:p x:rsidR=\"1\"/>"),
       office_reading::damaged},
      {"a prefix used outside its scope",
       docx("<w:p xmlns:x=\"urn:x\"><x:y/></w:p><x:y/>"),
       office_reading::damaged},
      {"a prefix undeclared", docx("<w:p xmlns:w=\"\"/>"),
       office_reading::damaged},
      {"a byte that isn't UTF-8", docx("<w:p><w:r><w:t>\xFF</w:t></w:r></w:p>"),
       office_reading::damaged},
      {"a document type declaration",
       docx_with_document(std::string(xml_declaration) +
                          "<!DOCTYPE w:document><w:document" + w_namespaces +
                          "/>"),
       office_reading::damaged},
      {"an internal entity",
       docx_with_document(
           with_prolog("<!DOCTYPE w:document [<!ENTITY x \"y\">]>")),
       office_reading::damaged},
      {"an external entity",
       docx_with_document(with_prolog("<!DOCTYPE w:document [<!ENTITY x SYSTEM "
                                      "\"file:///etc/passwd\">]>")),
       office_reading::damaged},
      {"billion laughs", docx_with_document(billion_laughs()),
       office_reading::damaged},
      {"elements nested deeper than 256",
       docx_with_document(document_xml(nested(max_depth + 1))),
       office_reading::damaged},
      {"more than 10,000 entries", many_entries(10001),
       office_reading::damaged},
      {"an attribute that the parser would have to hold whole, 16 MiB",
       docx("<w:p w:rsidR=\"" + std::string(16 << 20, 'a') + "\"/>"),
       office_reading::damaged},
      {"more note references than any comparable document",
       footnote_references(32769), office_reading::damaged},
      {"an .odt without its content", zip_archive(odt_without_content),
       office_reading::damaged},
      {"an .odt with a malformed manifest", zip_archive(odt_malformed_manifest),
       office_reading::damaged},
      {"an encrypted .odt", zip_archive(encrypted_odt),
       office_reading::old_or_protected},
      {"an encrypted document part",
       docx_with_changed_entry([](zip_entry* e) { e->flag = 1; }),
       office_reading::old_or_protected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    reading r = read_bytes(c.bytes);
    EXPECT_STREQ(name_of(c.result), name_of(r.result));
  }
  // Many footnote references, but not too many.
  EXPECT_STREQ("text", name_of(read_bytes(footnote_references(32768)).result));
}

TEST(OfficeDocumentTest, RefusesTruncatedArchives) {
  std::string whole = docx("<w:p><w:r><w:t>Some text.</w:t></w:r></w:p>");
  for (std::size_t keep :
       {std::size_t{4}, std::size_t{30}, whole.size() / 3, whole.size() / 2,
        whole.size() - 22, whole.size() - 1}) {
    SCOPED_TRACE(keep);
    EXPECT_STREQ("damaged", name_of(read_bytes(whole.substr(0, keep)).result));
  }
}

// A part of 257 MiB of white space in 260 KB, with sound sizes and CRC: the
// reading stops at the bound, before the text that follows the white space.
TEST(OfficeDocumentTest, StopsInflatingAtTheBound) {
  const std::string head = std::string(xml_declaration) + "<w:document" +
                           w_namespaces +
                           "><w:body><w:p><w:r><w:t>Before."
                           "</w:t></w:r></w:p>";
  const std::string tail =
      "<w:p><w:r><w:t>After.</w:t></w:r></w:p></w:body></w:document>";
  auto archive_of = [&](long mebibytes) {
    std::vector<zip_entry> entries = docx_entries("");
    entries[2] = repeated_entry("word/document.xml", head,
                                std::string(1 << 20, ' '), mebibytes, tail);
    return zip_archive(entries);
  };
  std::string archive = archive_of(257);
  EXPECT_LT(archive.size(), 1u << 20);
  reading r = read_bytes(archive);
  EXPECT_STREQ("damaged", name_of(r.result));
  EXPECT_EQ(std::string::npos, r.text.find("After."));

  // Made the same way, a smaller part is sound and read whole.
  r = read_bytes(archive_of(2));
  EXPECT_STREQ("text", name_of(r.result));
  EXPECT_EQ("Before.\n\nAfter.\n\n", r.text);
}

TEST(OfficeDocumentTest, ReadsWithoutMovingTheDescriptor) {
  temp_dir dir;
  std::string path =
      dir.write("a.docx", docx("<w:p><w:r><w:t>Text.</w:t></w:r></w:p>"));
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(5, lseek(fd, 5, SEEK_SET));
  std::string text;
  EXPECT_EQ(office_reading::text, read_office_text(fd, {append_text, &text}));
  EXPECT_EQ("Text.\n\n", text);
  EXPECT_EQ(5, lseek(fd, 0, SEEK_CUR));
  close(fd);

  // A descriptor that can't be read from.
  fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  text.clear();
  EXPECT_STREQ("read_failed",
               name_of(read_office_text(fd, {append_text, &text})));
  close(fd);
}

TEST(OfficeDocumentTest, FormatsTheMessagesThatEndTheRun) {
  static const struct {
    office_reading reading;
    const char* message;
  } cases[] = {
      {office_reading::text, ""},
      {office_reading::not_document, ""},
      {office_reading::damaged, "Error - file d/a.docx is a damaged document"},
      {office_reading::old_or_protected,
       "Error - file d/a.docx is an old or protected document; save it as "
       ".docx, .odt or text"},
      {office_reading::read_failed, "Error - file d/a.docx couldn't be read"},
      {office_reading::no_memory,
       "Error - not enough memory to process these files"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.message, office_reading_message(c.reading, "d/a.docx"));
  }
}

// ---------------------------------------------------------------------------
// Documents that a word processor wrote (tests/documents/make_fixtures.sh),
// each beside the text expected of it.

std::string file_contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

const std::filesystem::path fixture_folder =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" /
    "documents";

TEST(OfficeDocumentTest, ReadsWhatAWordProcessorWrote) {
  const std::filesystem::path& folder = fixture_folder;
  int documents = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::filesystem::path path = entry.path();
    if (path.extension() != ".docx" && path.extension() != ".odt")
      continue;
    SCOPED_TRACE(path.string());
    std::filesystem::path expected = path;
    expected.replace_extension(path.extension().string() + ".txt");
    ASSERT_TRUE(std::filesystem::exists(expected));
    reading r = read_bytes(file_contents(path));
    EXPECT_STREQ("text", name_of(r.result));
    EXPECT_EQ(file_contents(expected), r.text);
    ++documents;
  }
  EXPECT_GT(documents, 0) << "no documents in " << folder;
}

// The same document saved with a password, and in the old binary format.
TEST(OfficeDocumentTest, RefusesWhatAWordProcessorProtected) {
  std::string protected_odt =
      file_contents(fixture_folder / "refused" / "protected.odt");
  std::string old_doc = file_contents(fixture_folder / "refused" / "old.doc");
  auto start = [](const std::string& bytes) {
    return classify_document_start(
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  };
  EXPECT_EQ(document_start::zip_archive, start(protected_odt));
  reading r = read_bytes(protected_odt);
  EXPECT_STREQ("old_or_protected", name_of(r.result));
  EXPECT_EQ(document_start::old_binary, start(old_doc));
}

}  // namespace
