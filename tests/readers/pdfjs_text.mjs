// pdf.js's text extraction as Firefox's text layer (search, copy) reads a
// page: getTextContent, an item's string and a line break where it ends
// a line. Reads "INPUT<TAB>OUTPUT" lines on standard input, writes each
// input's text to its output in UTF-8, a form feed after every page, and
// answers each line with "ok" or "error MESSAGE".
//
//   node pdfjs_text.mjs MODULES   (the folder that holds node_modules/pdfjs-dist)

import { readFile, writeFile } from "node:fs/promises";
import { createInterface } from "node:readline";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const dist = join(process.argv[2], "node_modules", "pdfjs-dist");
const { getDocument } = await import(pathToFileURL(join(dist, "legacy", "build", "pdf.mjs")).href);

async function extract(input, output) {
    const task = getDocument({
        data: new Uint8Array(await readFile(input)),
        standardFontDataUrl: join(dist, "standard_fonts") + "/",
        cMapUrl: join(dist, "cmaps") + "/",
        cMapPacked: true,
        isEvalSupported: false,
        disableFontFace: true,
        verbosity: 0,
    });
    const doc = await task.promise;
    try {
        let text = "";
        for (let i = 1; i <= doc.numPages; ++i) {
            const page = await doc.getPage(i);
            const content = await page.getTextContent();
            for (const item of content.items) {
                if (item.str === undefined)
                    continue;
                text += item.str;
                if (item.hasEOL)
                    text += "\n";
            }
            text += "\f";
            page.cleanup();
        }
        await writeFile(output, text, "utf8");
    } finally {
        await task.destroy();
    }
}

for await (const line of createInterface({ input: process.stdin })) {
    const tab = line.indexOf("\t");
    let answer = "ok";
    try {
        if (tab < 0)
            throw new Error("not INPUT<TAB>OUTPUT");
        await extract(line.slice(0, tab), line.slice(tab + 1));
    } catch (e) {
        answer = "error " + String(e).replaceAll("\n", " ");
    }
    process.stdout.write(answer + "\n");
}
