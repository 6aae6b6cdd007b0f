// Bundled by the dialog end-to-end test and added to the served page, so the test can open the page's
// own dialogs in a real browser with the real style sheet.
import { showDialog } from '../src/ui/dialog';
import { createEl } from '../src/ui/dom';
import { fileExistsDialog } from '../src/ui/file_exists';
import { formDialog } from '../src/ui/form';
import { modalOpen } from '../src/ui/modal';

declare global {
  interface Window {
    qvDialogs: {
      showDialog: typeof showDialog;
      createEl: typeof createEl;
      formDialog: typeof formDialog;
      fileExistsDialog: typeof fileExistsDialog;
      modalOpen: typeof modalOpen;
    };
  }
}

window.qvDialogs = { showDialog, createEl, formDialog, fileExistsDialog, modalOpen };
