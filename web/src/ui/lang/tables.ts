// The translation tables of the nine languages besides English, keyed by the English text (the key
// list is keys.json). A table is empty until its language is translated; an empty or missing text
// shows the English key.

import ar from './tables/ar.json';
import bn from './tables/bn.json';
import es from './tables/es.json';
import fr from './tables/fr.json';
import hi from './tables/hi.json';
import id from './tables/id.json';
import pt from './tables/pt.json';
import ru from './tables/ru.json';
import zh from './tables/zh.json';

export type TranslationTable = Readonly<Record<string, string>>;

export const translationTables: Readonly<Record<string, TranslationTable>> = { zh, hi, es, fr, ar, bn, pt, ru, id };
