// PDFBox's text extraction as its ExtractText tool (and Tika) runs it, for
// one file after another in one JVM: the JVM's start would cost more than
// most files. Reads "INPUT<TAB>OUTPUT" lines on standard input, writes each
// input's text to its output in UTF-8, a form feed after every page, and
// answers each line with "ok" or "error MESSAGE".

import java.io.BufferedReader;
import java.io.File;
import java.io.FileOutputStream;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.util.logging.LogManager;
import org.apache.pdfbox.pdmodel.PDDocument;
import org.apache.pdfbox.text.PDFTextStripper;

public final class PdfboxText {
    public static void main(String[] args) throws Exception {
        LogManager.getLogManager().reset();  // its warnings are no answer
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        for (String line; (line = in.readLine()) != null;) {
            String[] paths = line.split("\t", 2);
            String answer = "ok";
            try {
                if (paths.length != 2)
                    throw new IllegalArgumentException("not INPUT<TAB>OUTPUT");
                extract(paths[0], paths[1]);
            } catch (Throwable e) {  // a file that breaks PDFBox, even its classes, ends only that file
                answer = "error " + String.valueOf(e).replace('\n', ' ');
            }
            System.out.println(answer);
            System.out.flush();
        }
    }

    private static void extract(String input, String output) throws Exception {
        try (PDDocument doc = PDDocument.load(new File(input));
             Writer out = new OutputStreamWriter(new FileOutputStream(output), StandardCharsets.UTF_8)) {
            PDFTextStripper stripper = new PDFTextStripper();
            stripper.setPageEnd("\f");
            stripper.writeText(doc, out);
        }
    }
}
