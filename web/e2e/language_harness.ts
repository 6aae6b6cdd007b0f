// Bundled by the language end-to-end test and added to the served page after each load: the page's
// language modules and two of its dialogs. The application itself marks the document with the
// language and, for a right-to-left one, the class "rtl-text".
import { createEl } from '../src/ui/dom';
import { fileExistsDialog } from '../src/ui/file_exists';
import { formDialog } from '../src/ui/form';
import { currentLanguage } from '../src/ui/languages';
import { translateText } from '../src/ui/translate';

declare global {
  interface Window {
    qvLanguages: {
      createEl: typeof createEl;
      fileExistsDialog: typeof fileExistsDialog;
      formDialog: typeof formDialog;
      currentLanguage: typeof currentLanguage;
      translateText: typeof translateText;
    };
  }
}

window.qvLanguages = { createEl, fileExistsDialog, formDialog, currentLanguage, translateText };
