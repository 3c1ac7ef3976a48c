/* The scanner web control as its container meets it: the class, and what
 * the scanning methods answer. A page creates the control by its ProgID
 * through the page host; a desktop container by its class id.
 *
 *   ProgID  VELMORASCANNER.VelmoraScannerCtrl.1
 *   CLSID   {D3F4ADDE-8E95-42C3-886E-845F65FC6450}
 */
#ifndef VELMORA_SCANNER_H
#define VELMORA_SCANNER_H

/* VM_InitScan */
#define VM_SCAN_READY 0            /* the scanner library is ready for a scan */
#define VM_SCAN_NO_LIBRARY (-1)    /* the scanner library is not beside the control */
#define VM_SCAN_INIT_FAILED (-2)   /* the data source manager could not be opened */

/* VM_SetScanParam (and VM_OpenDevice for -1, -5, -6) */
#define VM_SCAN_DONE 0             /* the pages were written under picName */
#define VM_SCAN_REFUSED (-1)       /* two or more pictures checked, the library missing, a name or
                                      picName the control does not take (outside the drives, too
                                      long, no folder), or the folder cannot be created */
#define VM_SCAN_NO_SUCH_SCANNER (-5)
#define VM_SCAN_CANNOT_OPEN (-6)   /* the scanner cannot be opened; also every VM_SetScanParam
                                      that does not follow a VM_InitScan of its own, since each
                                      scan ends the scanner session */
#define VM_SCAN_NO_PAGE (-7)       /* the scan ended without a page file: feeder empty with no
                                      glass, jammed, cancelled or failed */

#endif
