# bench/documents.py - the benchmark's documents: English-like prose made
# deterministically from a fixed seed, revised copies of it, and the licence
# texts that base-files installs; each also split one sentence per line.
import os

# Every sentence ends on a word of eight letters or more, so that no period
# can close an abbreviation; no digits, initials or quotation marks appear.
NOUNS = """committee proposal budget report meeting council village harbour
garden library museum journey letter market station bridge river mountain
teacher student farmer doctor engineer painter writer neighbour traveller
engine machine window kitchen evening morning winter summer season weather
history question answer problem method result picture drawing building
company factory office project schedule contract account balance product
customer supplier manager director member visitor audience reader listener
island coast forest valley meadow orchard vineyard cottage castle cathedral
""".split()
LONG_NOUNS = [w for w in """agreement arrangement conclusion discussion experiment
explanation foundation government household hospital information
instrument invitation landscape literature mathematics neighbourhood
newspaper observation opportunity photograph population presentation
principle procedure professor publication recommendation relationship
restaurant situation statement structure technology temperature
tradition translation university vegetables workshop afternoon
background boundaries catalogue celebration champions collection
companions conference conversation department destination difference
discovery economists equipment evidence exhibition expedition
festivals footpaths framework gardeners guidelines headlines highlands
historians horizons improvements incentives ingredients inspection
interview inventory laboratory lanterns libraries lighthouse machinery
magazines manuscripts marketplace memorials merchants messengers
ministers monuments mountains musicians narrative navigation negotiation
notebooks occasions orchestra paintings passengers pavements pilgrims
platforms portraits potatoes practices preparations programme
properties provinces quarters questions railways readings reflections
regulations reminders residents resources revisions sandwiches scholars
scientists sculptures secretary settlements shipments shoulders
signatures societies soldiers specimens spectators standards statistics
strangers strategies students suggestions summaries surroundings
teachers telescope territory textbooks theatres travellers treasures
triangles umbrellas valleys villages visitors volunteers warehouses
waterfalls weekends whispers windmills witnesses
""".split() if len(w) >= 8]
ADJECTIVES = """old new small large quiet busy early late careful simple
bright dark narrow wide heavy light patient curious honest gentle
useful modern ancient local distant northern southern eastern western
green yellow silver golden wooden stone famous ordinary strange
""".split()
VERBS = """visited described examined finished prepared discussed carried
painted repaired followed noticed crossed opened closed measured counted
explained offered received answered watched studied improved arranged
collected delivered ordered planned reached recorded remembered
""".split()
ADVERBS = """slowly quickly quietly carefully often rarely gladly finally
suddenly gently clearly simply openly""".split()
PREPOSITIONS = """near behind beyond across along under over beside
between toward through without""".split()
DETERMINERS = "the a this that every our their my your one another".split()
CONJUNCTIONS = "and but so while because although".split()


class Random:
    """A small linear congruential generator, so that the documents are the
    same on every machine and Python version."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 12345) & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state * 6364136223846793005 +
                      1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return self.state >> 33

    def below(self, n):
        return self.next() % n

    def pick(self, items):
        return items[self.below(len(items))]


def fingerprint(text):
    """kesta's 32-bit sentence fingerprint of a text (bytes >= 128 signed)."""
    h = 0
    for b in text.encode("latin-1"):
        h = (h * 16807 + (b if b < 128 else b - 256)) & 0xFFFFFFFF
    return h


def clause(rng):
    words = [rng.pick(DETERMINERS)]
    if rng.below(2):
        words.append(rng.pick(ADJECTIVES))
    words += [rng.pick(NOUNS), rng.pick(VERBS)]
    if rng.below(3) == 0:
        words.append(rng.pick(ADVERBS))
    words += [rng.pick(DETERMINERS)]
    if rng.below(2):
        words.append(rng.pick(ADJECTIVES))
    words.append(rng.pick(NOUNS))
    if rng.below(2):
        words += [rng.pick(PREPOSITIONS), rng.pick(DETERMINERS)]
        if rng.below(2):
            words.append(rng.pick(ADJECTIVES))
        words.append(rng.pick(NOUNS))
    return words


def sentence(rng):
    words = clause(rng)
    if rng.below(3) == 0:
        words[-1] += ","
        words += [rng.pick(CONJUNCTIONS)] + clause(rng)
    words += [rng.pick(PREPOSITIONS), rng.pick(DETERMINERS),
              rng.pick(LONG_NOUNS)]
    words[0] = words[0].capitalize()
    mark = "." if rng.below(12) else rng.pick("?!")
    return " ".join(words) + mark


class SentenceSource:
    """Hands out sentences never handed out before, whose fingerprints are
    all different too, so that 'shares no sentence' holds for kesta."""

    def __init__(self, seed):
        self.rng = Random(seed)
        self.used = set()

    def take(self):
        while True:
            s = sentence(self.rng)
            f = fingerprint(s)
            if f not in self.used:
                self.used.add(f)
                return s


def paragraphs_of(sentences, rng):
    """Groups sentences into paragraphs of 2 to 9 sentences: a list of
    paragraph numbers, one per sentence."""
    marks, paragraph, left = [], 0, 0
    for _ in sentences:
        if left == 0:
            paragraph += 1
            left = 2 + rng.below(8)
        marks.append(paragraph)
        left -= 1
    return marks


def wrap(sentences, marks, width, gap):
    """The document text: paragraphs separated by an empty line, sentences
    joined by `gap`, lines filled up to `width` columns."""
    out, line, previous = [], "", None
    for s, p in zip(sentences, marks):
        if previous is not None and p != previous:
            out.append(line + "\n\n")
            line = ""
        for i, word in enumerate(s.split(" ")):
            sep = (gap if i == 0 else " ") if line else ""
            if line and len(line) + len(sep) + len(word) > width:
                out.append(line + "\n")
                line, sep = "", ""
            line += sep + word
        previous = p
    if line:
        out.append(line + "\n")
    return "".join(out)


def revise(sentences, marks, share, rng, new_sentence):
    """Replaces, inserts after or deletes `share` of the sentences, a third
    of the edits each, at positions spread at random."""
    n = len(sentences)
    edits = n * share // 100
    chosen = set()
    while len(chosen) < edits:
        chosen.add(rng.below(n))
    kinds = {}
    for i, index in enumerate(sorted(chosen, key=lambda x: (x * 7919) % n)):
        kinds[index] = i % 3
    out_s, out_m = [], []
    for i, (s, p) in enumerate(zip(sentences, marks)):
        kind = kinds.get(i)
        if kind == 0:
            out_s.append(new_sentence()); out_m.append(p)
        elif kind == 1:
            out_s += [s, new_sentence()]; out_m += [p, p]
        elif kind == 2:
            pass
        else:
            out_s.append(s); out_m.append(p)
    return out_s, out_m


# The listing's file lines show the documents' times: fixed, so that the
# listings of two builds can be compared byte for byte.
FIXED_TIME = 1700000000


def write(path, text):
    with open(path, "w", encoding="latin-1", newline="") as f:
        f.write(text)
    os.utime(path, (FIXED_TIME, FIXED_TIME))


def prose_pairs(directory):
    """Writes the synthetic pairs; returns (name, f1, f2, diff mode)."""
    pairs = []
    for count in (1000, 4000, 16000):
        source = SentenceSource(count)
        rng = Random(count + 1)
        base = [source.take() for _ in range(count)]
        marks = paragraphs_of(base, rng)
        f1 = os.path.join(directory, "prose%d.txt" % count)
        write(f1, wrap(base, marks, 72, " "))
        for share in (1, 10, 50):
            revised, rmarks = revise(base, marks, share, Random(count + share),
                                     source.take)
            name = "prose%d-%d" % (count, share)
            f2 = os.path.join(directory, name + ".txt")
            # The revision is rewrapped narrower, two spaces after each mark.
            write(f2, wrap(revised, rmarks, 64, "  "))
            pairs.append((name + "%", f1, f2,
                          "minimal" if share == 50 else "plain"))
    source = SentenceSource(77)
    one = [source.take() for _ in range(16000)]
    two = [source.take() for _ in range(16000)]
    rng = Random(78)
    f1 = os.path.join(directory, "apart1.txt")
    f2 = os.path.join(directory, "apart2.txt")
    write(f1, wrap(one, paragraphs_of(one, rng), 72, " "))
    write(f2, wrap(two, paragraphs_of(two, rng), 72, " "))
    pairs.append(("nothing-shared", f1, f2, "plain"))

    # Six sentences in a random order, 12000 times; the revision edits a
    # tenth of them using the same six sentences.
    source = SentenceSource(99)
    few = [source.take() for _ in range(6)]
    rng = Random(100)
    base = [rng.pick(few) for _ in range(12000)]
    marks = paragraphs_of(base, rng)
    revised, rmarks = revise(base, marks, 10, rng, lambda: rng.pick(few))
    f1 = os.path.join(directory, "repeated1.txt")
    f2 = os.path.join(directory, "repeated2.txt")
    write(f1, wrap(base, marks, 72, " "))
    write(f2, wrap(revised, rmarks, 64, "  "))
    pairs.append(("repeated", f1, f2, "minimal"))

    # The heaviest search: every sentence of both documents drawn on its
    # own from the same four, so that a quarter of all sentence pairs are
    # equal and the searches meet late.
    for count in (4000, 16000):
        source = SentenceSource(200 + count)
        four = [source.take() for _ in range(4)]
        rng = Random(201 + count)
        texts = []
        for side in (1, 2):
            drawn = [rng.pick(four) for _ in range(count)]
            path = os.path.join(directory, "heavy%d-%d.txt" % (count, side))
            write(path, wrap(drawn, paragraphs_of(drawn, rng), 72, " "))
            texts.append(path)
        pairs.append(("heavy%d" % count, texts[0], texts[1], "minimal"))
    return pairs


LICENCES = [("GFDL-1.2", "GFDL-1.3"), ("GPL-2", "GPL-3"),
            ("LGPL-2.1", "LGPL-3"), ("MPL-1.1", "MPL-2.0")]


def licence_pairs(directory, folder="/usr/share/common-licenses"):
    """The licence revisions that are installed, copied so that their names
    are short and alike."""
    pairs = []
    for old, new in LICENCES:
        a, b = os.path.join(folder, old), os.path.join(folder, new)
        if not (os.path.isfile(a) and os.path.isfile(b)):
            continue
        for source, target in ((a, old), (b, new)):
            with open(source, "rb") as f:
                data = f.read()
            with open(os.path.join(directory, target), "wb") as f:
                f.write(data)
            os.utime(os.path.join(directory, target), (FIXED_TIME, FIXED_TIME))
        pairs.append((old + "/" + new.split("-")[1], os.path.join(directory, old),
                      os.path.join(directory, new), "plain"))
    return pairs


def split_sentences(data):
    """Cuts a document into sentences, one string each, for diff's input.

    This follows kesta's rules for white space, empty lines and end marks
    but has no abbreviation dictionary: a period after a known abbreviation
    ends a sentence here. The prose above never puts a period after one, so
    for it the split is exact; for the licences a few sentences differ."""
    out, cur = [], bytearray()
    n, i, prev_lf = len(data), 0, False
    while i < n:
        b = data[i]
        if b <= 32:
            if b == 10:
                if prev_lf and cur:
                    out.append(bytes(cur).rstrip(b" "))
                    cur = bytearray()
                prev_lf = True
            if cur and cur[-1] != 32:
                cur.append(32)
            i += 1
            continue
        prev_lf = False
        cur.append(b)
        i += 1
        if b in b"!?.":
            nxt = data[i] if i < n else None
            if nxt is None or nxt > 32:
                continue
            if b == ord("."):
                s = bytes(cur[:-1])
                b1 = s[-1:] or b" "
                b2 = s[-2:-1] or b" "
                if b2 == b"." and b1.isalpha():
                    continue
                if b2 == b" " and b1.isupper():
                    continue
                if s.isdigit():
                    continue
            out.append(bytes(cur))
            cur = bytearray()
    if cur.strip():
        out.append(bytes(cur).rstrip(b" "))
    return out


def write_split(path, target):
    with open(path, "rb") as f:
        sentences = split_sentences(f.read())
    with open(target, "wb") as f:
        f.write(b"".join(s + b"\n" for s in sentences))
    return len(sentences)


# .docx and .odt forms of some pairs, with the markup a word processor
# writes: every run with its properties, revision ids on paragraphs and
# runs, runs split inside words, proofing marks and a bookmark.
OFFICE_PAIRS = ("GPL-2/3", "prose4000-10%", "prose16000-10%")

W_NAMESPACES = (
    ' xmlns:wpc="http://schemas.microsoft.com/office/word/2010/'
    'wordprocessingCanvas"'
    ' xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"'
    ' xmlns:o="urn:schemas-microsoft-com:office:office"'
    ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/'
    'relationships"'
    ' xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"'
    ' xmlns:v="urn:schemas-microsoft-com:vml"'
    ' xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/'
    'wordprocessingDrawing"'
    ' xmlns:w10="urn:schemas-microsoft-com:office:word"'
    ' xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
    ' xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"'
    ' xmlns:wps="http://schemas.microsoft.com/office/word/2010/'
    'wordprocessingShape"'
    ' mc:Ignorable="w14 wp14"')

ODF_NAMESPACES = (
    ' xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
    ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
    ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
    ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
    ' xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"'
    ' xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"'
    ' xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"'
    ' xmlns:dc="http://purl.org/dc/elements/1.1/"'
    ' xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"'
    ' xmlns:officeooo="http://openoffice.org/2009/office"'
    ' office:version="1.3"')

XML_DECLARATION = ('<?xml version="1.0" encoding="UTF-8" '
                   'standalone="yes"?>\r\n')


def office_paragraphs(text):
    """The paragraphs of a plain document: its lines between empty lines,
    joined by a space, as a word processor holds them."""
    paragraphs, lines = [], []
    for line in text.split("\n"):
        line = line.replace("\r", "").replace("\f", " ").strip()
        if line:
            lines.append(line)
        elif lines:
            paragraphs.append(" ".join(lines))
            lines = []
    if lines:
        paragraphs.append(" ".join(lines))
    return paragraphs


def xml_escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;")
            .replace(">", "&gt;"))


def split_runs(text, rng):
    """Cuts a paragraph into runs of 8 to 100 characters, wherever the cut
    falls: inside words too, as editing sessions and proofing leave them."""
    runs, at = [], 0
    while at < len(text):
        length = 8 + rng.below(93)
        runs.append(text[at:at + length])
        at += length
    return runs


def rsid(rng):
    return "00%06X" % rng.below(1 << 24)


def docx_document(paragraphs, rng):
    sessions = [rsid(rng) for _ in range(12)]
    fonts = ('<w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" '
             'w:cs="Calibri"/>')
    out = [XML_DECLARATION, "<w:document", W_NAMESPACES, "><w:body>"]
    bookmark = len(paragraphs) // 2
    for number, paragraph in enumerate(paragraphs):
        out.append('<w:p w14:paraId="%08X" w14:textId="77777777" '
                   'w:rsidR="%s" w:rsidRDefault="%s" w:rsidP="%s">'
                   % (rng.below(1 << 31), rng.pick(sessions),
                      rng.pick(sessions), rng.pick(sessions)))
        out.append('<w:pPr><w:spacing w:after="160" w:line="259" '
                   'w:lineRule="auto"/><w:jc w:val="both"/><w:rPr>%s'
                   '<w:lang w:val="en-GB"/></w:rPr></w:pPr>' % fonts)
        if number == bookmark:
            out.append('<w:bookmarkStart w:id="0" w:name="_GoBack"/>'
                       '<w:bookmarkEnd w:id="0"/>')
        for run in split_runs(paragraph, rng):
            style = rng.below(10)
            emphasis = ("<w:b/><w:bCs/>" if style == 0 else
                        "<w:i/><w:iCs/>" if style == 1 else "")
            proofing = rng.below(16) == 0
            if proofing:
                out.append('<w:proofErr w:type="spellStart"/>')
            out.append('<w:r w:rsidR="%s" w:rsidRPr="%s"><w:rPr>%s%s'
                       '<w:sz w:val="22"/><w:szCs w:val="22"/>'
                       '<w:lang w:val="en-GB"/></w:rPr>'
                       '<w:t xml:space="preserve">%s</w:t></w:r>'
                       % (rng.pick(sessions), rng.pick(sessions), fonts,
                          emphasis, xml_escape(run)))
            if proofing:
                out.append('<w:proofErr w:type="spellEnd"/>')
        out.append("</w:p>")
    out.append('<w:sectPr w:rsidR="%s"><w:pgSz w:w="11906" w:h="16838"/>'
               '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
               'w:left="1440" w:header="708" w:footer="708" w:gutter="0"/>'
               '<w:cols w:space="708"/><w:docGrid w:linePitch="360"/>'
               '</w:sectPr></w:body></w:document>' % sessions[0])
    return "".join(out), sessions


def docx_parts(paragraphs, rng):
    document, sessions = docx_document(paragraphs, rng)
    main = "application/vnd.openxmlformats-officedocument.wordprocessingml"
    return [
        ("[Content_Types].xml", XML_DECLARATION +
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/'
         'content-types"><Default Extension="rels" ContentType="application/'
         'vnd.openxmlformats-package.relationships+xml"/><Default '
         'Extension="xml" ContentType="application/xml"/><Override '
         'PartName="/word/document.xml" ContentType="' + main +
         '.document.main+xml"/><Override PartName="/word/styles.xml" '
         'ContentType="' + main + '.styles+xml"/><Override '
         'PartName="/word/settings.xml" ContentType="' + main +
         '.settings+xml"/></Types>'),
        ("_rels/.rels", XML_DECLARATION +
         '<Relationships xmlns="http://schemas.openxmlformats.org/package/'
         '2006/relationships"><Relationship Id="rId1" Type="http://schemas.'
         'openxmlformats.org/officeDocument/2006/relationships/'
         'officeDocument" Target="word/document.xml"/></Relationships>'),
        ("word/_rels/document.xml.rels", XML_DECLARATION +
         '<Relationships xmlns="http://schemas.openxmlformats.org/package/'
         '2006/relationships"><Relationship Id="rId1" Type="http://schemas.'
         'openxmlformats.org/officeDocument/2006/relationships/styles" '
         'Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.'
         'openxmlformats.org/officeDocument/2006/relationships/settings" '
         'Target="settings.xml"/></Relationships>'),
        ("word/document.xml", document),
        ("word/styles.xml", XML_DECLARATION + "<w:styles" + W_NAMESPACES +
         '><w:style w:type="paragraph" w:default="1" w:styleId="Normal">'
         '<w:name w:val="Normal"/><w:qFormat/></w:style></w:styles>'),
        ("word/settings.xml", XML_DECLARATION + "<w:settings" +
         W_NAMESPACES + "><w:rsids>" +
         "".join('<w:rsid w:val="%s"/>' % s for s in sessions) +
         "</w:rsids></w:settings>"),
    ]


def odt_paragraph_text(text):
    """Text for a text:p: a run of spaces is one space and a text:s."""
    out, i = [], 0
    text = xml_escape(text)
    while i < len(text):
        j = i
        while j < len(text) and text[j] == " ":
            j += 1
        if j - i >= 2:
            extra = j - i - 1
            out.append(" <text:s/>" if extra == 1 else
                       ' <text:s text:c="%d"/>' % extra)
            i = j
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def odt_content(paragraphs, rng):
    sessions = ["%06x" % rng.below(1 << 24) for _ in range(12)]
    styles = ['<style:style style:name="P%d" style:family="paragraph" '
              'style:parent-style-name="Standard"><style:paragraph-properties'
              ' fo:text-align="justify"/><style:text-properties '
              'officeooo:rsid="%s" officeooo:paragraph-rsid="%s"/>'
              '</style:style>' % (i + 1, sessions[i], sessions[i + 1])
              for i in range(4)]
    styles += ['<style:style style:name="T%d" style:family="text">'
               '<style:text-properties%s officeooo:rsid="%s"/></style:style>'
               % (i + 1, ' fo:font-weight="bold"' if i == 0 else
                  ' fo:font-style="italic"' if i == 1 else "", sessions[i])
               for i in range(8)]
    out = [XML_DECLARATION, "<office:document-content", ODF_NAMESPACES,
           "><office:automatic-styles>", "".join(styles),
           "</office:automatic-styles><office:body><office:text>"
           '<text:sequence-decls><text:sequence-decl text:display-outline-'
           'level="0" text:name="Illustration"/></text:sequence-decls>']
    for paragraph in paragraphs:
        out.append('<text:p text:style-name="P%d">' % (1 + rng.below(4)))
        for run in split_runs(paragraph, rng):
            # LibreOffice leaves text in the paragraph's own style bare.
            style = rng.below(9)
            text = odt_paragraph_text(run)
            if style == 8:
                out.append(text)
            else:
                out.append('<text:span text:style-name="T%d">%s</text:span>'
                           % (style + 1, text))
        out.append("</text:p>")
    out.append("</office:text></office:body></office:document-content>")
    return "".join(out)


def odt_parts(paragraphs, rng):
    return [
        ("mimetype", "application/vnd.oasis.opendocument.text"),
        ("content.xml", odt_content(paragraphs, rng)),
        ("styles.xml", XML_DECLARATION + "<office:document-styles" +
         ODF_NAMESPACES + '><office:styles><style:style style:name='
         '"Standard" style:family="paragraph"/></office:styles>'
         '</office:document-styles>'),
        ("meta.xml", XML_DECLARATION + "<office:document-meta" +
         ODF_NAMESPACES + "><office:meta><meta:generator>kesta bench"
         "</meta:generator></office:meta></office:document-meta>"),
        ("META-INF/manifest.xml", XML_DECLARATION +
         '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:'
         'opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
         '<manifest:file-entry manifest:full-path="/" manifest:media-type='
         '"application/vnd.oasis.opendocument.text"/>'
         '<manifest:file-entry manifest:full-path="content.xml" '
         'manifest:media-type="text/xml"/><manifest:file-entry '
         'manifest:full-path="styles.xml" manifest:media-type="text/xml"/>'
         '<manifest:file-entry manifest:full-path="meta.xml" '
         'manifest:media-type="text/xml"/></manifest:manifest>'),
    ]


def write_archive(path, parts):
    """A zip of `parts` in order, the first ("mimetype" of an .odt) stored,
    the rest deflated, every entry dated alike so that the bytes repeat."""
    import zipfile
    with zipfile.ZipFile(path, "w") as archive:
        for index, (name, data) in enumerate(parts):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            stored = index == 0 and name == "mimetype"
            info.compress_type = (zipfile.ZIP_STORED if stored
                                  else zipfile.ZIP_DEFLATED)
            archive.writestr(info, data.encode("utf-8"))
    os.utime(path, (FIXED_TIME, FIXED_TIME))


def office_pairs(pairs):
    """Writes a .docx and an .odt form beside each document of the pairs
    named in OFFICE_PAIRS (as prose_pairs and licence_pairs return them);
    returns (name, f1, f2, diff mode) for each form, named after the pair
    with " .docx" or " .odt" added."""
    out = []
    for name, f1, f2, mode in pairs:
        if name not in OFFICE_PAIRS:
            continue
        for extension, parts_of in ((".docx", docx_parts), (".odt", odt_parts)):
            forms = []
            for side, path in enumerate((f1, f2)):
                with open(path, "rb") as f:
                    text = f.read().decode("latin-1")
                rng = Random(fingerprint(name) + side)
                target = os.path.splitext(path)[0] + extension
                write_archive(target, parts_of(office_paragraphs(text), rng))
                forms.append(target)
            out.append((name + " " + extension, forms[0], forms[1], mode))
    return out
