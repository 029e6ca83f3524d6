// The WBS screens: the connection section of the settings and the screen of
// the modules "Dokumente" and "Einnahmen".
export { WbsConnectionSettings } from './WbsConnectionSettings';
export { WbsDocumentsScreen } from './WbsDocumentsScreen';
